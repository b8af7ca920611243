#pragma once

#include "GraphFixtures.h"

#include "pages/graph/GraphView.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

// Drives a graph view by hand: a clock the test moves, pointer events at widget points.
namespace olvane::graphtest {

struct ManualClock {
    double now = 1000;
    pages::GraphView::Clock function()
    {
        return [this] { return now; };
    }
};

inline void sendMouse(QWidget *widget, QEvent::Type type, QPointF point, Qt::MouseButtons buttons,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void press(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
inline void doubleClick(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton); }
inline void dragTo(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseMove, p, Qt::LeftButton, Qt::NoButton); }
inline void hover(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void release(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }

// Builds the data into the view and waits until the graph is installed.
inline bool installGraph(pages::GraphView &view, const GraphData &data)
{
    QSignalSpy installed(&view, &pages::GraphView::graphInstalled);
    view.setData(data.memories, data.entities, data.relations);
    return installed.wait(20000);
}

// Node positions chosen by the test; velocities zero.
inline void placeNodes(pages::GraphView &view, const std::vector<QPointF> &positions)
{
    auto &nodes = view.engine().nodes;
    for (size_t i = 0; i < positions.size() && i < nodes.size(); ++i) {
        nodes[i].x = positions[i].x();
        nodes[i].y = positions[i].y();
        nodes[i].vx = nodes[i].vy = 0;
    }
}

} // namespace olvane::graphtest
