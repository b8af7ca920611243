/*
 * Creates the graph view on first use and feeds it each new input through the cheapest update that
 * covers it. Counters in the input act as one-shot requests: fit and zoom run only when a trigger
 * differs from the value the view last applied. A new revision or structure key reloads the data;
 * otherwise only the live parameters are applied.
 */
#include "pages/graph/GraphCanvas.h"

namespace olvane::pages {

GraphCanvas::GraphCanvas(QWidget *parent)
    : m_parent(parent)
{
}

void GraphCanvas::create(const GraphCanvasInput &input)
{
    // The view is parented to the widget passed at construction.
    m_view = new GraphView(m_parent);
    m_view->onSelect = input.onSelect;
    m_view->onStats = input.onStats;
    m_view->setDark(input.isDark);
    m_view->setParams(input.params);
    // Triggers present at creation ask for nothing.
    m_view->applied.fitTrigger = input.fitTrigger;
    m_view->applied.zoomInTrigger = input.zoomInTrigger;
    m_view->applied.zoomOutTrigger = input.zoomOutTrigger;
    m_view->applied.revision = input.revision;
    m_view->applied.structureKey = input.params.structureKey();
    m_view->setData(input.memories, input.entities, input.relations);
}

void GraphCanvas::update(const GraphCanvasInput &input)
{
    if (!m_view) {
        create(input);
        return;
    }
    GraphView &view = *m_view;
    view.onSelect = input.onSelect;
    view.onStats = input.onStats;
    view.setDark(input.isDark);

    const QString key = input.params.structureKey();
    const bool structureChanged = key != view.applied.structureKey;
    view.setParams(input.params);
    // Either a new revision or a different structure key reloads the data with the new parameters
    // already set; otherwise the parameters just set are applied live.
    if (input.revision != view.applied.revision || structureChanged) {
        view.applied.revision = input.revision;
        view.applied.structureKey = key;
        view.setData(input.memories, input.entities, input.relations);
    } else {
        view.applyLiveParams();
    }

    const QPointF centre(view.width() / 2.0, view.height() / 2.0);
    if (input.fitTrigger != view.applied.fitTrigger) {
        view.applied.fitTrigger = input.fitTrigger;
        view.fit();
    }
    if (input.zoomInTrigger != view.applied.zoomInTrigger) {
        view.applied.zoomInTrigger = input.zoomInTrigger;
        // The zoom factors are reciprocal (1.25 × 0.8 = 1), so one zoom in followed by one zoom
        // out about the same point returns to the starting zoom.
        view.zoomAt(centre, 1.25);
    }
    if (input.zoomOutTrigger != view.applied.zoomOutTrigger) {
        view.applied.zoomOutTrigger = input.zoomOutTrigger;
        view.zoomAt(centre, 0.8);
    }
}

} // namespace olvane::pages
