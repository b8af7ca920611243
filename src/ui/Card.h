#pragma once

#include "ui/Zel.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace olvane::ui {

// The card's edge: a 1 pt soft hairline lying wholly inside rect, square corners.
void paintCardBorder(QPainter &painter, const QRectF &rect, const QWidget *widget);

// A flat rectangle behind whatever is laid out in it: by default the card look (surface fill and
// the card edge); banners give it a fill of their own and a stroke or no edge at all.
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    void setFill(const ZelToken &fill, qreal opacity = 1.0);
    // A stroke of width inside the rectangle in place of the card edge.
    void setStroke(const ZelToken &colour, qreal opacity, qreal width);
    void setEdgeless();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    enum class Edge { card, stroke, none };
    ZelToken m_fill = ZEL::bgSurface;
    qreal m_fillOpacity = 1.0;
    Edge m_edge = Edge::card;
    ZelToken m_stroke;
    qreal m_strokeOpacity = 1.0;
    qreal m_strokeWidth = 0;
};

} // namespace olvane::ui
