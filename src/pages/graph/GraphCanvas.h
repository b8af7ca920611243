#pragma once

#include "pages/graph/GraphView.h"

#include <QPointer>

namespace olvane::pages {

// Everything the graph page hands its graph on each change of its state.
struct GraphCanvasInput {
    QList<model::MemoryUnit> memories;
    QList<model::Entity> entities;
    QList<model::Relation> relations;
    GraphParams params;
    bool isDark = false;
    int revision = 0;
    int fitTrigger = 0;
    int zoomInTrigger = 0;
    int zoomOutTrigger = 0;
    GraphView::SelectCallback onSelect;
    GraphView::StatsCallback onStats;
};

// Hosts the graph view in a page: the first update creates it, every later one decides whether
// the graph is rebuilt (new data or structure), only redrawn and reheated, or framed and zoomed.
class GraphCanvas
{
public:
    explicit GraphCanvas(QWidget *parent);

    void update(const GraphCanvasInput &input);
    // The view, once the first update created it.
    GraphView *view() const { return m_view; }

private:
    void create(const GraphCanvasInput &input);

    QPointer<QWidget> m_parent;
    QPointer<GraphView> m_view;
};

} // namespace olvane::pages
