#include "ui/OnScreenTimer.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

namespace olvane::ui {

namespace {

bool minimised(const QWidget *widget)
{
    return widget->window()->windowState().testFlag(Qt::WindowMinimized);
}

} // namespace

OnScreenTimer::OnScreenTimer(QWidget *widget, int intervalMs)
    : QObject(widget)
    , m_widget(widget)
    , m_interval(intervalMs)
    , m_onScreen(widget->isVisible() && !minimised(widget))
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
    if (m_timer.isActive())
        m_timer.start(m_interval, this);
}

bool OnScreenTimer::eventFilter(QObject *watched, QEvent *event)
{
    // Minimising sends the window's widgets spontaneous hide events, restoring spontaneous show
    // events (on X11 possibly before the window's state says it is restored); a widget shown by the
    // application while its window is minimised is not on screen yet. Compared as a QObject: the
    // widget sends hide events while it is being destroyed.
    if (watched == parent()) {
        if (event->type() == QEvent::Show) {
            m_onScreen = event->spontaneous() || !minimised(m_widget);
            follow();
        } else if (event->type() == QEvent::Hide) {
            m_onScreen = false;
            follow();
        }
    }
    return QObject::eventFilter(watched, event);
}

void OnScreenTimer::follow()
{
    const bool ticking = m_running && m_onScreen;
    if (ticking && !m_timer.isActive()) {
        m_timer.start(m_interval, this);
        Q_EMIT resumed();
    } else if (!ticking) {
        m_timer.stop();
    }
}

void OnScreenTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        Q_EMIT timeout();
    else
        QObject::timerEvent(event);
}

} // namespace olvane::ui
