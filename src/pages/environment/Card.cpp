/*
 * Fills the widget with the surface colour, then draws the card's hairline edge over it, so
 * layouts placed in a Card sit on a bordered flat surface.
 */
#include "pages/environment/Card.h"

#include "ui/Zel.h"

#include <QPainter>

namespace olvane::pages {

void paintCardBorder(QPainter &painter, const QRectF &rect, const QWidget *widget)
{
    QPen pen(ui::ZEL::hairlineSoft.resolve(widget), 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in on each side keeps the 1.0-wide stroke wholly inside rect: a 100-wide rect
    // strokes from 0.5 to 99.5.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

Card::Card(QWidget *parent)
    : QWidget(parent)
{
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgSurface.resolve(this));
    paintCardBorder(painter, rect(), this);
}

} // namespace olvane::pages
