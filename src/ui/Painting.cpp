#include "ui/Painting.h"

#include <QPainter>

namespace olvane::ui {

void strokeBorder(QPainter &p, const QRectF &rect, const QColor &colour, qreal width)
{
    if (colour.alpha() == 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    p.restore();
}

void fillBottomRule(QPainter &p, const QRectF &rect, const QColor &colour, qreal height)
{
    p.fillRect(QRectF(rect.left(), rect.bottom() - height, rect.width(), height), colour);
}

} // namespace olvane::ui
