/*
 * Shows the knowledge graph as a force layout and drives it. setData hands new records to a
 * GraphRebuilder, whose finished engine install moves into m_engine, clearing stale indices and
 * reporting selection and stats on the event loop. kick, tick and updateTimer form the animation
 * loop: kick heats the layout, tick steps it and decides whether it rests or drifts, and
 * updateTimer starts the timer only while it animates and someone can see it. Mouse, wheel and
 * pinch events move the camera (m_zoom, m_pan) or a node, and a short press reports a selection
 * through onSelect.
 */
#include "pages/graph/GraphView.h"

#include "pages/graph/GraphRebuilder.h"
#include "ui/OnScreen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <limits>

namespace olvane::pages {

namespace {

constexpr int tickIntervalMs = 16; // 60 Hz as near as whole milliseconds allow
// Delay before fitting the camera to a freshly installed graph.
constexpr int fitDelayMs = 50;
// A press and release whose summed pointer travel is under 4 pixels counts as a click, not a drag.
constexpr double clickTravel = 4;

// Monotonic seconds; the default clock, which tests can replace with setClock.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Mouse tracking gives hover without a button held; click focus lets a press take keyboard focus.
GraphView::GraphView(QWidget *parent)
    : QWidget(parent)
    , m_clock(steadySeconds)
{
    m_lastTick = m_clock();
    m_startTime = m_lastTick;
    m_rebuilder = new GraphRebuilder([this](GraphEngine &built) { install(built); }, this);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &GraphView::tick);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

GraphView::~GraphView() = default;

// Both times restart from the new clock, so scene seconds count from zero and the next tick's dt
// is measured on it.
void GraphView::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_lastTick = m_clock();
    m_startTime = m_lastTick;
}

void GraphView::setBuildThreads(int threads)
{
    m_rebuilder->setBuildThreads(threads);
}

void GraphView::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    update();
}

bool GraphView::rebuildPending() const
{
    return m_rebuilder->pending();
}

GraphCamera GraphView::camera() const
{
    return GraphCamera{QSizeF(size()), m_zoom, m_pan};
}

GraphScene GraphView::scene() const
{
    GraphScene scene;
    scene.engine = &m_engine;
    scene.camera = camera();
    scene.hovered = m_hovered;
    scene.selected = m_selected;
    // Seconds since the clock was set, not wall time.
    scene.seconds = m_clock() - m_startTime;
    scene.dark = m_dark;
    scene.params = m_params;
    return scene;
}

void GraphView::setData(QList<model::MemoryUnit> memories, QList<model::Entity> entities,
                        QList<model::Relation> relations)
{
    m_rebuilder->request(std::move(memories), std::move(entities), std::move(relations), m_params);
}

// Takes the simulation fields one by one from the built engine; the view's other state is kept.
void GraphView::install(GraphEngine &built)
{
    m_engine.nodes = std::move(built.nodes);
    m_engine.links = std::move(built.links);
    m_engine.neighbors = std::move(built.neighbors);
    m_engine.alpha = built.alpha;
    m_engine.seed = built.seed;
    m_engine.lastEnergy = built.lastEnergy;

    // Indices of the old graph mean nothing in the new one.
    m_selected.reset();
    m_hovered.reset();
    m_dragNode.reset();

    const GraphStats stats{int(m_engine.nodes.size()), int(m_engine.links.size())};
    // Queued, so onSelect and onStats run from the event loop after install has returned; the
    // selection is reported as none because it was just reset.
    QMetaObject::invokeMethod(
        this,
        [this, stats] {
            if (onSelect)
                onSelect(std::nullopt);
            if (onStats)
                onStats(stats);
        },
        Qt::QueuedConnection);
    kick();
    // The fit waits 50 ms so the reheated layout has moved before the camera frames it.
    QTimer::singleShot(fitDelayMs, this, [this] { fit(); });
    update();
    Q_EMIT graphInstalled();
}

// Every change repaints, but only spread and charge reheat the layout: moving spread from 1.0 to
// 1.4 kicks, toggling labels only repaints. applied remembers the last spread and charge seen.
void GraphView::applyLiveParams()
{
    update();
    if (m_params.spread != applied.spread || m_params.charge != applied.charge) {
        applied.spread = m_params.spread;
        applied.charge = m_params.charge;
        kick();
    }
}

// Alpha is raised to at least 0.35, never lowered: 0.5 stays 0.5, 0.01 becomes 0.35. When
// animation starts, the last tick time is reset so the first step does not count the idle time.
void GraphView::kick()
{
    m_engine.alpha = std::max(m_engine.alpha, 0.35);
    m_settled = false;
    if (!m_animating) {
        m_animating = true;
        m_lastTick = m_clock();
    }
    updateTimer();
}

void GraphView::tick()
{
    const double now = m_clock();
    // dt is in sixtieths of a second, clamped to 0.2..2: a 16 ms tick gives 0.96, a one-second
    // stall gives 2, a repeated timestamp gives 0.2.
    double dt = (now - m_lastTick) * 60;
    m_lastTick = now;
    dt = std::min(dt, 2.0);
    if (dt <= 0.2)
        dt = 0.2;
    m_engine.step(dt, m_params);
    ++m_ticks;
    update();

    // At rest means low energy and low alpha with nothing held by the pointer. With gentle drift
    // the layout keeps a small alpha and counts as settled; otherwise animation stops until the
    // next kick.
    const bool atRest = m_engine.lastEnergy < 0.04 && m_engine.alpha < 0.02 && !m_dragNode && !m_panning;
    m_settled = false;
    if (atRest) {
        if (m_params.animate) {
            m_engine.alpha = driftAlpha;
            m_settled = true;
        } else {
            m_animating = false;
        }
    }
    updateTimer();
}

// Not on screen means never. While the layout still moves, on screen is enough; once settled, the
// window must also be active with the pointer inside.
bool GraphView::someoneCanSee() const
{
    if (!ui::isOnScreen(this))
        return false;
    // A settled layout only drifts for someone looking at it.
    return !m_settled || (isActiveWindow() && m_pointerInside);
}

// On restart the last tick is reset so hidden time is not fed to the engine, and a settled layout
// gets its drift alpha back.
void GraphView::updateTimer()
{
    const bool run = m_animating && someoneCanSee();
    if (run && !m_timer.isActive()) {
        m_lastTick = m_clock();
        if (m_settled)
            m_engine.alpha = driftAlpha;
        m_timer.start();
    } else if (!run && m_timer.isActive()) {
        m_timer.stop();
    }
}

// Frames the bounding box of all nodes with 40 pixels of margin on each side. A span under 1
// becomes 1, so one node or a straight line does not divide by zero. Example: x from -100 to 300,
// y from -50 to 50, in a 480 by 280 view: zoom = min(400/400, 200/100) = 1 and pan = (-100, 0).
void GraphView::fit(bool)
{
    if (m_engine.nodes.empty())
        return;
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    for (const GraphEngine::Node &node : m_engine.nodes) {
        minX = std::min(minX, node.x);
        maxX = std::max(maxX, node.x);
        minY = std::min(minY, node.y);
        maxY = std::max(maxY, node.y);
    }
    double spanX = maxX - minX;
    double spanY = maxY - minY;
    if (spanX <= 1)
        spanX = 1;
    if (spanY <= 1)
        spanY = 1;
    double zoom = std::min((width() - 80) / spanX, (height() - 80) / spanY);
    zoom = std::max(std::min(zoom, maxFitZoom), minZoom);
    m_zoom = zoom;
    m_pan = QPointF(-(minX + maxX) / 2 * zoom, -(minY + maxY) / 2 * zoom);
    update();
}

// Solves the pan so the graph point under viewPoint stays under it at the new, clamped zoom.
void GraphView::zoomAt(QPointF viewPoint, double factor)
{
    const GraphCamera before = camera();
    const QPointF g = before.viewToGraph(viewPoint);
    m_zoom = std::max(std::min(m_zoom * factor, maxZoom), minZoom);
    m_pan = viewPoint - before.mid() - g * m_zoom;
    update();
}

void GraphView::setCamera(double zoom, QPointF pan)
{
    m_zoom = std::max(std::min(zoom, maxZoom), minZoom);
    m_pan = pan;
    update();
}

// The hit radius is the node's drawn radius, at least 5, plus 4 pixels of slack. A radius-3 node
// at zoom 1 and scale 1 is hit within 9 pixels. Where circles overlap the nearest centre wins; on
// a tie the lower index stays.
std::optional<int> GraphView::nodeAt(QPointF viewPoint) const
{
    const GraphCamera cam = camera();
    std::optional<int> best;
    double bestD2 = std::numeric_limits<double>::max();
    for (int i = 0; i < int(m_engine.nodes.size()); ++i) {
        const GraphEngine::Node &node = m_engine.nodes[i];
        const QPointF s = cam.graphToView(node.x, node.y);
        const double r = node.radius * m_zoom * m_params.nodeScale;
        const double hit = std::max(r, 5.0) + 4;
        const double dx = s.x() - viewPoint.x();
        const double dy = s.y() - viewPoint.y();
        const double d2 = dx * dx + dy * dy;
        if (d2 <= hit * hit && d2 < bestD2) {
            best = i;
            bestD2 = d2;
        }
    }
    return best;
}

QPointF GraphView::toScreen(int index) const
{
    const GraphEngine::Node &node = m_engine.nodes.at(index);
    return camera().graphToView(node.x, node.y);
}

// Out-of-range or absent indices give no selection.
std::optional<GraphSelection> GraphView::selectionOf(std::optional<int> index) const
{
    if (!index || *index < 0 || *index >= int(m_engine.nodes.size()))
        return std::nullopt;
    const GraphEngine::Node &node = m_engine.nodes[*index];
    return GraphSelection{node.kind, node.label, node.memory, node.entity, node.degree};
}

void GraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_renderer.paint(painter, scene());
}

// Filters the top-level window so activation, state changes and hiding of the window reach
// updateTimer even when the view gets no event itself. It switches windows when the view is
// reparented, and installs no filter when the view is its own window.
void GraphView::watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != this)
        top->installEventFilter(this);
}

void GraphView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    updateTimer();
}

void GraphView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void GraphView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        updateTimer();
}

bool GraphView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
        case QEvent::Show:
            // Queued, so updateTimer runs after the window has handled the event and its active
            // and visible state are current.
            QMetaObject::invokeMethod(this, &GraphView::updateTimer, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GraphView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_pointerInside = true;
    updateTimer();
}

void GraphView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_pointerInside = false;
    // Leaving also clears hover, so no node stays highlighted under an absent pointer.
    clearHover();
    updateTimer();
}

void GraphView::clearHover()
{
    m_hovered.reset();
    setCursor(Qt::ArrowCursor);
    update();
}

void GraphView::hoverAt(QPointF widgetPoint)
{
    const std::optional<int> h = nodeAt(toView(widgetPoint));
    if (h == m_hovered)
        return;
    m_hovered = h;
    setCursor(h ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// A press on a node other than a hub grabs it and pins it while held; a press on a hub or on empty
// space pans. A double click on empty space fits the camera.
void GraphView::pressAt(QPointF widgetPoint, int clickCount)
{
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragMoved = 0;
    m_lastMouse = widgetPoint;
    const std::optional<int> h = nodeAt(toView(widgetPoint));
    if (h && m_engine.nodes[*h].kind != GraphEngine::Kind::Hub) {
        m_dragNode = h;
        m_engine.nodes[*h].pinned = true;
    } else {
        m_panning = true;
    }
    if (clickCount == 2 && !h)
        fit();
}

// Other buttons go to QWidget untouched.
void GraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressAt(event->position(), 1);
}

void GraphView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    pressAt(event->position(), 2);
}

void GraphView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    // Recovers the inside flag when the pointer arrives without an enter event.
    if (!m_pointerInside && rect().contains(point.toPoint())) {
        m_pointerInside = true;
        updateTimer();
    }
    if (!m_pressed) {
        // Hover follows the pointer only in the active window.
        if (isActiveWindow())
            hoverAt(point);
        return;
    }
    const QPointF delta = point - m_lastMouse; // grows downwards, like the pointer
    m_lastMouse = point;
    m_dragMoved += std::abs(delta.x()) + std::abs(delta.y());
    // The held node jumps to the pointer's graph position with its velocity zeroed, and the layout
    // is reheated around it.
    if (m_dragNode && *m_dragNode < int(m_engine.nodes.size())) {
        GraphEngine::Node &node = m_engine.nodes[*m_dragNode];
        const QPointF g = camera().viewToGraph(toView(point));
        node.x = g.x();
        node.y = g.y();
        node.vx = 0;
        node.vy = 0;
        kick();
    } else if (m_panning) {
        m_pan.rx() += delta.x();
        // Subtracted because the pointer's y grows downwards while view y grows upwards.
        m_pan.ry() -= delta.y();
        update();
    }
}

// Releases without a matching press go to QWidget. A click selects the node under the pointer, or
// nothing on empty space, and reports it; the dragged node is unpinned unless it is a hub.
void GraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_dragMoved < clickTravel) {
        m_selected = nodeAt(toView(event->position()));
        if (onSelect)
            onSelect(selectionOf(m_selected));
    }
    if (m_dragNode && *m_dragNode < int(m_engine.nodes.size())) {
        GraphEngine::Node &node = m_engine.nodes[*m_dragNode];
        if (node.kind != GraphEngine::Kind::Hub)
            node.pinned = false;
    }
    m_dragNode.reset();
    m_panning = false;
    update();
}

void GraphView::wheelEvent(QWheelEvent *event)
{
    // A touchpad's pixel delta is the precise delta; a wheel's notches count as lines, three
    // points each.
    double delta = 0;
    if (!event->pixelDelta().isNull())
        delta = event->pixelDelta().y();
    else
        delta = 3.0 * event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
    // Factor 1.0025 per point: one wheel notch with three scroll lines gives delta 9 and a factor
    // of about 1.023; negative deltas zoom out.
    zoomAt(toView(event->position()), std::pow(1.0025, delta));
    event->accept();
}

bool GraphView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // A pinch value of 0.1 zooms by 1.1 around the gesture's position.
            zoomAt(toView(gesture->position()), 1 + gesture->value());
            return true;
        }
        break;
    }
    // The view's own activation changes also restart or stop the timer.
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        updateTimer();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace olvane::pages
