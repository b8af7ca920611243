#pragma once

#include "pages/environment/PageView.h"
#include "pages/graph/GraphCanvas.h"
#include "pages/graph/KnowledgeGalaxyState.h"

#include <QPointer>

#include <memory>

class QStackedLayout;

namespace olvane::ui {
class ZelLabel;
}

namespace olvane::pages {

class GraphSidebar;
class NodeDetailsPanel;

// The knowledge graph page: the sidebar on the left, and the graph area, which shows the
// loading view, the failure, the empty view or the graph with its counts overlay, zoom and fit
// buttons and, while a node is selected, the details panel.
class KnowledgeGalaxyView : public PageView
{
    Q_OBJECT
public:
    static constexpr int overlayMargin = 16;
    static constexpr int detailsPanelMargin = 14;

    explicit KnowledgeGalaxyView(const PageEnvironment &environment, QWidget *parent = nullptr);
    ~KnowledgeGalaxyView() override;

    KnowledgeGalaxyState *state() const { return m_state; }
    GraphSidebar *sidebar() const { return m_sidebar; }
    // What the graph area shows now (the loading, failed or empty view, or the graph layers).
    QWidget *shownArea() const;
    QWidget *loadingView() const { return m_loadingView; }
    QWidget *emptyView() const { return m_emptyView; }
    QWidget *failedView() const { return m_failedView; }
    QWidget *graphLayers() const { return m_layers; }
    // The graph, while the graph layers are shown.
    GraphView *graphView() const { return m_canvas ? m_canvas->view() : nullptr; }
    QWidget *overlay() const { return m_overlay; }
    QString countsText() const;
    QList<QWidget *> floatingButtons() const { return m_buttons; }
    NodeDetailsPanel *detailsPanel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildGraphArea();
    void refresh();
    void showPhase();
    void updateCanvas();
    void updateDetailsPanel();
    void placeLayers();

    KnowledgeGalaxyState *m_state;
    GraphSidebar *m_sidebar = nullptr;
    QStackedLayout *m_areaStack = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_emptyView = nullptr;
    QPointer<QWidget> m_failedView;
    QString m_failedText;
    QWidget *m_layers = nullptr;
    std::unique_ptr<GraphCanvas> m_canvas;
    QWidget *m_overlay = nullptr;
    ui::ZelLabel *m_counts = nullptr;
    QWidget *m_buttonRow = nullptr;
    QList<QWidget *> m_buttons;
    QPointer<NodeDetailsPanel> m_detailsPanel;
    std::optional<GraphSelection> m_inspected;
};

} // namespace olvane::pages
