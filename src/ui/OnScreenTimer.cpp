#include "ui/OnScreenTimer.h"

#include "ui/OnScreen.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

namespace olvane::ui {

namespace {

// Whether some of the widget lies inside what each of its ancestors shows: false for a widget
// scrolled out of its viewport. Siblings laid over it are not counted, as nothing would say when
// they go.
bool withinAncestors(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *child = widget; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        shown.translate(child->pos());
        shown &= child->parentWidget()->rect();
    }
    return !shown.isEmpty();
}

} // namespace

OnScreenTimer::OnScreenTimer(QWidget *widget, int intervalMs)
    : QObject(widget)
    , m_widget(widget)
    , m_interval(intervalMs)
    , m_onScreen(isOnScreen(widget))
    , m_ancestors(this)
{
    widget->installEventFilter(this);
}

void OnScreenTimer::setRunning(bool running)
{
    m_running = running;
    follow();
}

void OnScreenTimer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_timer.isActive() && !m_singleShot)
        m_timer.start(m_interval, this);
}

void OnScreenTimer::tickIn(int ms)
{
    if (m_ticking)
        m_timer.start(std::max(0, ms), Qt::PreciseTimer, this);
}

bool OnScreenTimer::eventFilter(QObject *watched, QEvent *event)
{
    // Minimising sends the window's widgets spontaneous hide events, restoring spontaneous show
    // events (on X11 possibly before the window's state says it is restored); a widget shown by the
    // application while its window is minimised is not on screen yet. Compared as a QObject: the
    // widget sends hide events while it is being destroyed.
    const QEvent::Type type = event->type();
    if (watched == parent() && type == QEvent::Show) {
        m_onScreen = event->spontaneous() || !windowMinimised(m_widget);
        // Where it now lies is for the first tick to tell.
        comeIntoView();
        follow();
    } else if (watched == parent() && type == QEvent::Hide) {
        m_onScreen = false;
        follow();
    } else if (!m_inView && (type == QEvent::Move || type == QEvent::Resize)) {
        recheckView();
    }
    return QObject::eventFilter(watched, event);
}

void OnScreenTimer::follow()
{
    const bool ticking = m_running && m_onScreen && m_inView;
    if (ticking == m_ticking)
        return;
    m_ticking = ticking;
    if (ticking) {
        if (!m_singleShot)
            m_timer.start(m_interval, this);
        Q_EMIT resumed();
    } else {
        m_timer.stop();
    }
}

void OnScreenTimer::comeIntoView()
{
    if (m_inView)
        return;
    m_inView = true;
    m_ancestors.clear();
}

void OnScreenTimer::recheckView()
{
    // After the move or resize is done: a resumed owner may repaint at once.
    if (m_recheckQueued)
        return;
    m_recheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckQueued = false;
            if (m_inView || !withinAncestors(m_widget))
                return;
            comeIntoView();
            follow();
        },
        Qt::QueuedConnection);
}

void OnScreenTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_singleShot)
        m_timer.stop();
    if (!withinAncestors(m_widget)) {
        // Out of view: no ticks until a move or resize of it or an ancestor brings it back.
        m_inView = false;
        m_ancestors.watch(m_widget);
        follow();
        return;
    }
    Q_EMIT timeout();
}

} // namespace olvane::ui
