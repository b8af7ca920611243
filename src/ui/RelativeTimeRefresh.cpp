#include "ui/RelativeTimeRefresh.h"

#include "ui/SmallViews.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimerEvent>

namespace olvane::ui {

namespace {

bool minimised(const QWidget *widget)
{
    return widget->window()->windowState().testFlag(Qt::WindowMinimized);
}

} // namespace

RelativeTimeRefresh::RelativeTimeRefresh(QAbstractScrollArea *list)
    : QObject(list)
    , m_list(list)
{
    list->installEventFilter(this);
    follow(list->isVisible() && !minimised(list));
}

bool RelativeTimeRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // A minimised window sends its widgets hide events (spontaneous ones) and show events when
    // it is restored; a window put away to the tray or a page left sends ordinary ones.
    // Compared as a QObject: the list sends hide events while it is being destroyed.
    if (watched == parent()) {
        if (event->type() == QEvent::Show)
            follow(!minimised(m_list));
        else if (event->type() == QEvent::Hide)
            follow(false);
    }
    return QObject::eventFilter(watched, event);
}

void RelativeTimeRefresh::follow(bool onScreen)
{
    if (onScreen && !m_timer.isActive())
        m_timer.start(RelativeTimeText::refreshIntervalMs(), this);
    else if (!onScreen)
        m_timer.stop();
}

void RelativeTimeRefresh::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Qt paints only the rows inside the viewport.
    m_list->viewport()->update();
}

} // namespace olvane::ui
