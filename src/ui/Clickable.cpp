#include "ui/Clickable.h"

#include "ui/Pointer.h"

#include <QMouseEvent>

namespace olvane::ui {

ZelClickable::ZelClickable(QWidget *parent, int hoverMs, bool withPointer)
    : QWidget(parent)
    , m_hover(this, hoverMs)
{
    setAttribute(Qt::WA_Hover);
    if (withPointer)
        zelPointer(this);
}

void ZelClickable::enterEvent(QEnterEvent *)
{
    m_hover.setTarget(true);
}

void ZelClickable::leaveEvent(QEvent *)
{
    m_hover.setTarget(false);
}

void ZelClickable::mousePressEvent(QMouseEvent *event)
{
    m_pressInside = event->button() == Qt::LeftButton;
}

void ZelClickable::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressInside = false;
    if (click)
        activate();
}

} // namespace olvane::ui
