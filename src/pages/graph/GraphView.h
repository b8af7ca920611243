#pragma once

#include "pages/graph/GraphCamera.h"
#include "pages/graph/GraphEngine.h"
#include "pages/graph/GraphRenderer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::pages {

class GraphRebuilder;

// The animated knowledge graph: owns the engine, rebuilds it off the main thread when handed
// new data, runs the simulation at 60 Hz while the layout moves (and, with gentle drift, while
// someone is looking), keeps the camera and turns pointer input into hover, selection, node
// dragging, panning and zooming. Points named "view" have y growing upwards (see GraphCamera).
class GraphView : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<double()>; // monotonic seconds
    using SelectCallback = std::function<void(const std::optional<GraphSelection> &)>;
    using StatsCallback = std::function<void(const GraphStats &)>;

    // What the canvas bridge last applied to this view.
    struct Applied {
        int revision = -1;
        QString structureKey;
        int fitTrigger = 0;
        int zoomInTrigger = 0;
        int zoomOutTrigger = 0;
        double spread = 1.0;
        double charge = 1.0;
    };

    static constexpr double minZoom = 0.12;
    static constexpr double maxZoom = 6;
    static constexpr double maxFitZoom = 3;
    static constexpr double driftAlpha = 0.006;

    explicit GraphView(QWidget *parent = nullptr);
    ~GraphView() override;

    SelectCallback onSelect;
    StatsCallback onStats;
    Applied applied;

    bool isDark() const { return m_dark; }
    void setDark(bool dark);
    const GraphParams &params() const { return m_params; }
    void setParams(const GraphParams &params) { m_params = params; }

    // Rebuilds the graph on a worker; the current graph stays until the new one is installed.
    void setData(QList<model::MemoryUnit> memories, QList<model::Entity> entities, QList<model::Relation> relations);
    void applyLiveParams();
    void kick();
    void tick();
    void fit(bool animated = false);
    void zoomAt(QPointF viewPoint, double factor);
    // Places the camera directly (zoom within the limits).
    void setCamera(double zoom, QPointF pan);
    std::optional<int> nodeAt(QPointF viewPoint) const;
    QPointF toScreen(int index) const;
    QPointF toView(QPointF widgetPoint) const { return camera().widgetToView(widgetPoint); }

    const GraphEngine &engine() const { return m_engine; }
    GraphEngine &engine() { return m_engine; }
    GraphCamera camera() const;
    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    std::optional<int> hovered() const { return m_hovered; }
    std::optional<int> selected() const { return m_selected; }
    std::optional<int> dragNode() const { return m_dragNode; }
    bool isPanning() const { return m_panning; }
    // The simulation wants ticks (it has not come to rest, or drifts).
    bool isAnimating() const { return m_animating; }
    // The timer actually fires: animating and someone can see the graph.
    bool isTimerRunning() const { return m_timer.isActive(); }
    // Simulation steps taken by the animation so far.
    quint64 ticks() const { return m_ticks; }
    bool rebuildPending() const;
    GraphScene scene() const;

    void setClock(Clock clock);
    void setBuildThreads(int threads);

Q_SIGNALS:
    // A rebuilt graph replaced the previous one.
    void graphInstalled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void install(GraphEngine &built);
    void pressAt(QPointF widgetPoint, int clickCount);
    void hoverAt(QPointF widgetPoint);
    void clearHover();
    std::optional<GraphSelection> selectionOf(std::optional<int> index) const;
    // Starts or stops the timer to match whether the simulation runs and anyone can see it.
    void updateTimer();
    bool someoneCanSee() const;
    void watchWindow();

    GraphEngine m_engine;
    GraphRenderer m_renderer;
    GraphRebuilder *m_rebuilder = nullptr;
    QTimer m_timer;
    Clock m_clock;
    GraphParams m_params;
    bool m_dark = false;
    bool m_animating = false;
    bool m_settled = false; // the last tick found the layout at rest and it drifts
    bool m_pointerInside = false;
    quint64 m_ticks = 0;
    double m_lastTick = 0;
    double m_startTime = 0;
    double m_zoom = 1;
    QPointF m_pan;
    std::optional<int> m_hovered;
    std::optional<int> m_selected;
    std::optional<int> m_dragNode;
    bool m_panning = false;
    bool m_pressed = false;
    double m_dragMoved = 0;
    QPointF m_lastMouse; // widget coordinates
    QPointer<QWidget> m_watchedWindow;
};

} // namespace olvane::pages
