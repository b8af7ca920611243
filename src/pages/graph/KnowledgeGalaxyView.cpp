/*
 * Builds the graph page from a fixed-width scrolling sidebar, a vertical rule and a stacked graph
 * area whose page follows the state's phase. Each state change, appearance change and palette
 * change runs refresh. refresh switches the stack and, only in the graph phase, writes the counts,
 * feeds the canvas, syncs the details panel and places the floating layers. The canvas and details
 * panel exist only while the graph is shown: leaving that phase tears them down, and coming back
 * builds a new canvas. Callbacks from widgets into the state hold a QPointer and do nothing once
 * the state is gone.
 */
#include "pages/graph/KnowledgeGalaxyView.h"

#include "pages/graph/GraphSidebar.h"
#include "pages/graph/NodeDetailsPanel.h"
#include "ui/Clickable.h"
#include "ui/LoadState.h"
#include "ui/Pointer.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>

namespace olvane::pages {

using namespace ui;
using Phase = KnowledgeGalaxyState::Phase;

namespace {

constexpr int floatingSide = 30;
constexpr int floatingGap = 8;

// A widget that only paints a token behind its children.
class Backdrop : public QWidget
{
public:
    Backdrop(const ZelToken &fill, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
    { }

protected:
    // The token is resolved against this widget on every paint, so the fill follows appearance
    // changes without rebuilding.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_fill.resolve(this)); }

private:
    ZelToken m_fill;
};

// A square floating control over the graph: a symbol on the glass surface, the whole square
// clickable, its help as a tooltip.
class FloatingIconButton : public ZelClickable
{
public:
    FloatingIconButton(const QString &systemName, const QString &help, std::function<void()> action, QWidget *parent)
        : ZelClickable(parent, 0)
        , m_systemName(systemName)
        , m_action(std::move(action))
    {
        setFixedSize(floatingSide, floatingSide);
        setToolTip(help);
        setAccessibleName(help);
        enableKeyboard();
        zelGlass(this, 0, ZEL::bgSurface);
    }

protected:
    void activate() override
    {
        // An empty std::function is allowed and makes activation do nothing.
        if (m_action)
            m_action();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Centres the symbol box in the square: with a 30-pixel side and a symbol side s, both
        // offsets are (30 - s) / 2.
        const qreal side = Symbols::sideForPointSize(12);
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        Symbols::paint(&painter, box, m_systemName, ZEL::inkSoft.resolve(this));
    }

private:
    QString m_systemName;
    std::function<void()> m_action;
};

} // namespace

KnowledgeGalaxyView::KnowledgeGalaxyView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new KnowledgeGalaxyState(environment), parent)
    , m_state(static_cast<KnowledgeGalaxyState *>(pageState()))
{
    setWindowTitle(QStringLiteral("Knowledge Graph"));
    auto *content = new QWidget(this);
    auto *columns = row(content, 0);

    auto *left = new QScrollArea(content);
    left->setFrameShape(QFrame::NoFrame);
    left->setFocusPolicy(Qt::NoFocus);
    left->setWidgetResizable(true);
    left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->setFixedWidth(GraphSidebar::columnWidth);
    // Made without a parent; setWidget on the scroll area reparents it there.
    auto *panel = new Backdrop(ZEL::bgPanel, nullptr);
    column(panel, 0)->addWidget(m_sidebar = new GraphSidebar(m_state, panel));
    left->setWidget(panel);
    columns->addWidget(left);
    columns->addWidget(new Rule(Qt::Vertical, ZEL::hairlineSoft, content));
    // Stretch factor 1 gives the graph area all the width the fixed sidebar leaves.
    columns->addWidget(buildGraphArea(), 1);
    setContent(content, BannerPlacement::none);

    connect(m_state, &PageState::changed, this, &KnowledgeGalaxyView::refresh);
    connect(&Appearance::instance(), &Appearance::changed, this, &KnowledgeGalaxyView::refresh);
    // Shows the current phase at once instead of waiting for the first change.
    refresh();
}

KnowledgeGalaxyView::~KnowledgeGalaxyView()
{
    // The graph goes first: its queued reports must find no page to write into.
    if (QWidget *graph = graphView())
        delete graph;
}

QWidget *KnowledgeGalaxyView::buildGraphArea()
{
    // Parentless until the columns layout adds it and reparents it.
    auto *area = new Backdrop(ZEL::bgPage, nullptr);
    m_areaStack = new QStackedLayout(area);

    m_loadingView = new QWidget(area);
    auto *loading = column(m_loadingView, Spacing::m);
    loading->addStretch(1);
    loading->addWidget(new ZelSpinner(14, m_loadingView), 0, Qt::AlignHCenter);
    loading->addWidget(label(TextRole::monoCaption, QStringLiteral("Building knowledge graph\u2026"), ZEL::inkMid, m_loadingView), 0,
                       Qt::AlignHCenter);
    loading->addStretch(1);
    m_areaStack->addWidget(m_loadingView);

    m_emptyView = new EmptyStateView(QStringLiteral("No memories to map yet \u2014 add some and they'll appear here."),
                                     QStringLiteral("circle.grid.cross"), area);
    m_areaStack->addWidget(m_emptyView);

    m_layers = new QWidget(area);
    // Resizes of the layers re-place the overlay, buttons and panel, which have no layout of their
    // own.
    m_layers->installEventFilter(this);
    m_areaStack->addWidget(m_layers);

    // The overlay, button row and details panel are direct children of the layers and are
    // positioned by hand in placeLayers, so they float over the graph.
    m_overlay = new QWidget(m_layers);
    auto *hud = column(m_overlay, Spacing::xs, Spacing::all(Spacing::m));
    m_counts = label(TextRole::monoSmall, QString(), ZEL::inkMid, m_overlay);
    hud->addWidget(m_counts);
    hud->addWidget(label(TextRole::monoSmall, QStringLiteral("scroll = zoom \u00B7 drag = pan \u00B7 drag a node to move it"),
                         ZEL::inkGhost, m_overlay));
    zelGlass(m_overlay, 0, ZEL::bgSurface);

    m_buttonRow = new QWidget(m_layers);
    auto *buttons = row(m_buttonRow, floatingGap);
    QPointer<KnowledgeGalaxyState> state = m_state;
    // Each entry pairs a symbol and help text with the state member that bumps the matching
    // trigger counter.
    const struct {
        const char *symbol;
        const char *help;
        void (KnowledgeGalaxyState::*action)();
    } controls[] = {
        {"plus.magnifyingglass", "Zoom in", &KnowledgeGalaxyState::requestZoomIn},
        {"minus.magnifyingglass", "Zoom out", &KnowledgeGalaxyState::requestZoomOut},
        {"scope", "Fit graph to view", &KnowledgeGalaxyState::requestFit},
    };
    for (const auto &control : controls) {
        auto *button = new FloatingIconButton(
            QString::fromLatin1(control.symbol), QString::fromLatin1(control.help),
            [state, action = control.action] {
                if (state)
                    (state->*action)();
            },
            m_buttonRow);
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    return area;
}

QWidget *KnowledgeGalaxyView::shownArea() const
{
    return m_areaStack->currentWidget();
}

NodeDetailsPanel *KnowledgeGalaxyView::detailsPanel() const
{
    return m_detailsPanel;
}

QString KnowledgeGalaxyView::countsText() const
{
    return m_counts->text();
}

void KnowledgeGalaxyView::refresh()
{
    showPhase();
    // Outside the graph phase there are no counts, canvas or panel to update.
    if (m_state->phase() != Phase::graph)
        return;
    // Node and link counts come from stats the canvas reports back, while the entity count is all
    // loaded entities, unfiltered, e.g. "120 nodes · 340 links · 45 entities".
    m_counts->setText(QStringLiteral("%1 nodes \u00B7 %2 links \u00B7 %3 entities")
                          .arg(m_state->stats().nodes)
                          .arg(m_state->stats().links)
                          .arg(m_state->entities().size()));
    // The canvas goes first so its view exists before placeLayers sizes it, and the panel before
    // placing so it is positioned in the same pass.
    updateCanvas();
    updateDetailsPanel();
    placeLayers();
}

void KnowledgeGalaxyView::showPhase()
{
    const Phase phase = m_state->phase();
    // Only when a canvas exists: the view is read from the canvas before the canvas is reset, the
    // panel pointer clears itself on delete, and m_inspected is cleared so a later panel gets its
    // selection.
    if (phase != Phase::graph && m_canvas) {
        // The graph is built anew when the graph area comes back.
        if (QWidget *graph = graphView())
            graph->deleteLater();
        m_canvas.reset();
        delete m_detailsPanel;
        m_inspected.reset();
    }
    switch (phase) {
    case Phase::loading: m_areaStack->setCurrentWidget(m_loadingView); break;
    case Phase::failed:
        // The failed view is reused for a repeated error text and rebuilt only when missing or the
        // text changed.
        if (!m_failedView || m_failedText != *m_state->error()) {
            delete m_failedView;
            m_failedText = *m_state->error();
            // Made without a parent; addWidget on the stacked layout reparents it into the area.
            m_failedView = new EmptyStateView(m_failedText, QStringLiteral("exclamationmark.triangle"));
            m_areaStack->addWidget(m_failedView);
        }
        m_areaStack->setCurrentWidget(m_failedView);
        break;
    case Phase::empty: m_areaStack->setCurrentWidget(m_emptyView); break;
    case Phase::graph: m_areaStack->setCurrentWidget(m_layers); break;
    }
}

void KnowledgeGalaxyView::updateCanvas()
{
    QPointer<KnowledgeGalaxyState> state = m_state;
    GraphCanvasInput input;
    // The canvas gets the filtered memories and relations but every entity.
    input.memories = m_state->filteredMemories();
    input.entities = m_state->entities();
    input.relations = m_state->filteredRelations();
    input.params = m_state->params();
    input.isDark = ZEL::isDark(this);
    input.revision = m_state->revision();
    input.fitTrigger = m_state->fitTrigger();
    input.zoomInTrigger = m_state->zoomInTrigger();
    input.zoomOutTrigger = m_state->zoomOutTrigger();
    // Posted, not called: the state's change updates this canvas, which must not replace the
    // callback it is still running.
    input.onSelect = [state](const std::optional<GraphSelection> &selection) {
        if (state)
            QMetaObject::invokeMethod(
                state, [state, selection] { state->setSelection(selection); }, Qt::QueuedConnection);
    };
    input.onStats = [state](const GraphStats &stats) {
        if (state)
            QMetaObject::invokeMethod(
                state, [state, stats] { state->setStats(stats); }, Qt::QueuedConnection);
    };
    // A new canvas's view is lowered under the overlay, buttons and panel, and shown explicitly
    // because widgets added to an already visible parent stay hidden until shown.
    const bool created = !m_canvas;
    if (created)
        m_canvas = std::make_unique<GraphCanvas>(m_layers);
    m_canvas->update(input);
    if (created && graphView()) {
        graphView()->lower();
        graphView()->show();
    }
}

void KnowledgeGalaxyView::updateDetailsPanel()
{
    const auto &selection = m_state->selection();
    // No selection: the panel is deleted and its QPointer goes null, so a later selection builds a
    // fresh one.
    if (!selection) {
        delete m_detailsPanel;
        m_inspected.reset();
        return;
    }
    if (!m_detailsPanel) {
        QPointer<KnowledgeGalaxyState> state = m_state;
        m_detailsPanel = new NodeDetailsPanel(
            [state] {
                if (state)
                    state->setSelection(std::nullopt);
            },
            m_layers);
        m_detailsPanel->show();
    }
    // Refreshes for stats or trigger changes keep the same selection, so the body is rebuilt only
    // when the selection itself differs.
    if (m_inspected != selection) {
        m_inspected = selection;
        m_detailsPanel->setSelection(*selection);
    }
}

void KnowledgeGalaxyView::placeLayers()
{
    const QSize area = m_layers->size();
    if (GraphView *graph = graphView())
        graph->setGeometry(QRect(QPoint(0, 0), area));
    m_overlay->adjustSize();
    m_overlay->move(overlayMargin, overlayMargin);
    m_overlay->raise();
    m_buttonRow->adjustSize();
    // Bottom-right corner: in an 800x600 area with a 106x30 row, it lands at 800 - 16 - 106 = 678
    // and 600 - 16 - 30 = 554.
    m_buttonRow->move(area.width() - overlayMargin - m_buttonRow->width(), area.height() - overlayMargin - m_buttonRow->height());
    m_buttonRow->raise();
    if (m_detailsPanel) {
        // The panel gets the full area height to cap its body, is sized to its content, then
        // pinned top-right 14 pixels in and raised over the graph.
        m_detailsPanel->setAvailableHeight(area.height());
        m_detailsPanel->adjustSize();
        m_detailsPanel->move(area.width() - detailsPanelMargin - m_detailsPanel->width(), detailsPanelMargin);
        m_detailsPanel->raise();
    }
}

bool KnowledgeGalaxyView::eventFilter(QObject *watched, QEvent *event)
{
    // Still forwarded to the base filter so the page's own handling runs.
    if (watched == m_layers && event->type() == QEvent::Resize)
        placeLayers();
    return PageView::eventFilter(watched, event);
}

void KnowledgeGalaxyView::changeEvent(QEvent *event)
{
    PageView::changeEvent(event);
    // A palette change can flip isDark, which the canvas receives through refresh.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace olvane::pages
