#pragma once

#include <QPointF>
#include <QSizeF>

namespace olvane::pages {

// Zoom and pan of the graph view, and the one place where its coordinates meet Qt's.
// View coordinates have their origin at the bottom left and y growing upwards, like graph
// space; widget coordinates are Qt's, y growing downwards.
struct GraphCamera {
    QSizeF size;
    double zoom = 1;
    QPointF pan; // offset of the graph origin from the centre, view coordinates

    QPointF mid() const { return {size.width() / 2, size.height() / 2}; }

    QPointF graphToView(double x, double y) const
    {
        return {mid().x() + pan.x() + x * zoom, mid().y() + pan.y() + y * zoom};
    }
    QPointF viewToGraph(QPointF point) const
    {
        return {(point.x() - mid().x() - pan.x()) / zoom, (point.y() - mid().y() - pan.y()) / zoom};
    }
    QPointF widgetToView(QPointF point) const { return {point.x(), size.height() - point.y()}; }
    QPointF viewToWidget(QPointF point) const { return {point.x(), size.height() - point.y()}; }
    QPointF graphToWidget(double x, double y) const { return viewToWidget(graphToView(x, y)); }
};

} // namespace olvane::pages
