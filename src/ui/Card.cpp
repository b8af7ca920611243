/*
 * Card fills its whole rectangle with a token colour, then draws the card hairline, a stroke or no
 * edge. Setters store state and request a repaint; paintEvent resolves the tokens against the
 * widget at paint time.
 */
#include "ui/Card.h"

#include "ui/Painting.h"

#include <QPainter>

namespace olvane::ui {

void paintCardBorder(QPainter &painter, const QRectF &rect, const QWidget *widget)
{
    QPen pen(ZEL::hairlineSoft.resolve(widget), 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Saved and restored so the caller's pen, brush and antialiasing are unchanged afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width so the 1.0 pen covers only the outer pixel row: a 100 × 40 rect
    // is traced from 0.5 to 99.5.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

Card::Card(QWidget *parent)
    : QWidget(parent)
{
}

void Card::setFill(const ZelToken &fill, qreal opacity)
{
    if (m_fill == fill && m_fillOpacity == opacity)
        return;
    m_fill = fill;
    m_fillOpacity = opacity;
    update();
}

void Card::setStroke(const ZelToken &colour, qreal opacity, qreal width)
{
    if (m_edge == Edge::stroke && m_stroke == colour && m_strokeOpacity == opacity && m_strokeWidth == width)
        return;
    m_edge = Edge::stroke;
    m_stroke = colour;
    m_strokeOpacity = opacity;
    m_strokeWidth = width;
    update();
}

void Card::setEdgeless()
{
    m_edge = Edge::none;
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill.resolve(this, m_fillOpacity));
    if (m_edge == Edge::card)
        paintCardBorder(painter, rect(), this);
    else if (m_edge == Edge::stroke)
        strokeBorder(painter, QRectF(rect()), m_stroke.resolve(this, m_strokeOpacity), m_strokeWidth);
}

} // namespace olvane::ui
