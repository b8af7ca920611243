/*
 * Paints a rounded, dashed frame that gains a blue wash and a blue dash while targeted, and turns
 * drags that carry URLs into that targeted state and a dropped signal. Every change of the state
 * goes through setTargeted, so the repaint and targetedChanged follow each enter, leave and drop.
 */
#include "pages/import/DropZone.h"

#include "ui/Zel.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace olvane::pages {

namespace ZEL = ui::ZEL;

namespace {

constexpr qreal cornerRadius = 8;
constexpr qreal dashLength = 5;

} // namespace

DropZone::DropZone(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

void DropZone::setTargeted(bool targeted)
{
    // Setting the value it already has neither repaints nor signals, so listeners hear only real
    // changes.
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
    Q_EMIT targetedChanged(targeted);
}

void DropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the one-pixel pen lies on whole pixels inside the widget instead of
    // being cut at its edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_targeted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZEL::runBlueBg.resolve(this));
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    }
    QPen dashed((m_targeted ? ZEL::runBlue : ZEL::hairline).resolve(this), 1.0);
    dashed.setDashPattern({dashLength, dashLength});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without URLs is left unaccepted, so the frame stays plain.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void DropZone::dropEvent(QDropEvent *event)
{
    // Cleared before the check, so the highlight goes even when the drop carries no URLs.
    setTargeted(false);
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    Q_EMIT dropped(event->mimeData()->urls());
}

} // namespace olvane::pages
