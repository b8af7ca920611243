// Knowledge graph: build with warm-up, one simulation step, one full redraw, the longest stall
// of the main loop while a rebuild runs, and the animation's ticks once the layout is at rest.
#include "pages/graph/GraphFixtures.h"

#include "pages/graph/GraphEngine.h"
#include "pages/graph/GraphRenderer.h"
#include "pages/graph/GraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace olvane;
using namespace olvane::pages;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<typename Work>
double millis(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The calling thread's processor time: the machine is shared, so wall time overstates work.
double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}


void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A view of the data, built, framed at 1,400 × 900 and shown.
std::unique_ptr<GraphView> shownView(const graphtest::GraphData &data, const GraphParams &params)
{
    auto view = std::make_unique<GraphView>();
    view->resize(1400, 900);
    view->setParams(params);
    view->show();
    QSignalSpy installed(view.get(), &GraphView::graphInstalled);
    view->setData(data.memories, data.entities, data.relations);
    installed.wait(60000);
    view->fit();
    return view;
}

void stepAndDraw(const char *title, const graphtest::GraphData &data)
{
    GraphEngine engine;
    GraphEngine::BuildControl control;
    control.threads = 1;
    engine.build(data.memories, data.entities, data.relations, {}, control);
    std::vector<double> steps;
    std::vector<double> stepsCpu;
    GraphEngine stepping = engine;
    stepping.alpha = 0.35;
    for (int i = 0; i < 15; ++i) {
        const double cpuStart = threadCpuMillis();
        steps.push_back(millis([&] { stepping.step(1, {}); }));
        stepsCpu.push_back(threadCpuMillis() - cpuStart);
    }

    GraphView view;
    view.resize(1400, 900);
    auto &viewEngine = view.engine();
    viewEngine.nodes = engine.nodes;
    viewEngine.links = engine.links;
    viewEngine.neighbors = engine.neighbors;
    view.fit();
    double draws[2];
    double drawsCpu[2];
    for (bool dark : {false, true}) {
        view.setDark(dark);
        GraphRenderer renderer;
        QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> times;
        std::vector<double> cpu;
        for (int i = 0; i < 12; ++i) {
            QPainter painter(&image);
            const double cpuStart = threadCpuMillis();
            times.push_back(millis([&] { renderer.paint(painter, view.scene()); }));
            cpu.push_back(threadCpuMillis() - cpuStart);
        }
        draws[dark] = median(times);
        drawsCpu[dark] = median(cpu);
        image.save(QStringLiteral("bench_graph_%1_%2.png").arg(engine.nodes.size()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    std::printf("%s: %zu nodes, %zu links, zoom after fit %.3f\n", title, engine.nodes.size(), engine.links.size(),
                view.zoom());
    std::printf("  (b) one step: %.2f ms wall, %.2f ms cpu (median of 15)\n", median(steps), median(stepsCpu));
    std::printf("  (c) full redraw 1400x900: light %.2f ms wall / %.2f cpu, dark %.2f ms wall / %.2f cpu (median of 12)\n",
                draws[0], drawsCpu[0], draws[1], drawsCpu[1]);
    std::printf("  (b)+(c) cpu: light %.2f ms, dark %.2f ms\n", median(stepsCpu) + drawsCpu[0],
                median(stepsCpu) + drawsCpu[1]);
}

// Times the view's paint events, so a stall can be told apart from the frames drawn meanwhile.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *view)
        : m_view(view)
    {
        view->installEventFilter(this);
    }
    qint64 spentNs() const { return m_spentNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view || event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        QElapsedTimer clock;
        clock.start();
        static_cast<QObject *>(m_view)->event(event); // QWidget::event is protected
        m_spentNs += clock.nsecsElapsed();
        m_inside = false;
        return true;
    }

private:
    QWidget *m_view;
    qint64 m_spentNs = 0;
    bool m_inside = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 1,500 memories over about 150 shared tags, 500 entities, relations of 30 of them.
    const graphtest::GraphData big = graphtest::generateGraph(1500, 500, 30, 34, 150, now);
    const graphtest::GraphData defaults = graphtest::generateGraph(350, 500, 30, 34, 150, now);
    std::printf("large data: %lld memories, %lld entities, %lld relations\n", qlonglong(big.memories.size()),
                qlonglong(big.entities.size()), qlonglong(big.relations.size()));

    {
        GraphEngine::BuildControl control;
        control.threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
        for (int threads : {1, control.threads}) {
            control.threads = threads;
            std::vector<double> builds;
            for (int i = 0; i < 5; ++i) {
                GraphEngine engine;
                builds.push_back(millis([&] { engine.build(big.memories, big.entities, big.relations, {}, control); }));
            }
            std::printf("(a) build with warm-up, %d thread(s): %.0f ms (median of 5)\n", threads, median(builds));
        }
    }

    stepAndDraw("1,500 memories + 500 entities", big);
    stepAndDraw("350 memories + 500 entities (default)", defaults);

    // (d): the new graph builds on a worker. Animating, the previous graph keeps ticking meanwhile
    // (each tick one step and one redraw, (b) + (c)); at rest, no frame runs, so the longest gap
    // until the first frame of the new graph is what the rebuild itself costs the main thread.
    for (bool animating : {true, false}) {
        GraphParams params;
        params.animate = animating; // drift off lets the previous graph come to rest
        auto view = shownView(big, params);
        if (animating)
            view->kick();
        else
            waitUntil([&] { return !view->isAnimating(); }, 30000);
        double longest = 0;
        double longestBesidesFrames = 0; // the gap less the redraws inside it
        const PaintClock paints(view.get());
        qint64 paintedAtGapStart = 0;
        const quint64 ticksBefore = view->ticks();
        QElapsedTimer gap;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (animating || view->ticks() == ticksBefore)
                longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            longestBesidesFrames = std::max(longestBesidesFrames, double(gap.nsecsElapsed() - (paints.spentNs() - paintedAtGapStart)) / 1e6);
            paintedAtGapStart = paints.spentNs();
            gap.restart();
        });
        QSignalSpy installed(view.get(), &GraphView::graphInstalled);
        gap.start();
        probe.start();
        QElapsedTimer total;
        total.start();
        GraphParams rebuilt = params;
        rebuilt.search = QStringLiteral("x"); // as a keystroke would
        view->setParams(rebuilt);
        view->setData(big.memories, big.entities, big.relations);
        installed.wait(60000);
        const double buildMs = double(total.nsecsElapsed()) / 1e6;
        waitUntil([] { return false; }, 100); // the install, the callbacks and the fit
        probe.stop();
        std::printf("(d) longest main-loop stall during a rebuild, previous graph %s: %.1f ms, %.1f ms besides redraws "
                    "(rebuild took %.0f ms, %llu ticks meanwhile)\n",
                    animating ? "animating" : "at rest", longest, longestBesidesFrames, buildMs,
                    qulonglong(view->ticks() - ticksBefore));
    }

    {
        // (e): once at rest, drift off: no ticks; drift on with the window inactive: no ticks.
        for (bool animate : {false, true}) {
            GraphParams params;
            params.animate = animate;
            auto view = shownView(defaults, params);
            // Nobody looking: the offscreen pointer rests over the window, so take it away.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(view.get(), &leave);
            // At rest: drift off ends the animation; drift on pauses it for nobody looking.
            QElapsedTimer settling;
            settling.start();
            waitUntil([&] { return animate ? !view->isTimerRunning() : !view->isAnimating(); }, 30000);
            std::printf("    settled after %.1f s, %llu ticks\n", settling.elapsed() / 1000.0, qulonglong(view->ticks()));
            const quint64 before = view->ticks();
            waitUntil([] { return false; }, 2000);
            std::printf("(e) ticks over 2 s at rest, drift %s%s: %llu\n", animate ? "on" : "off",
                        animate ? ", pointer away" : "", qulonglong(view->ticks() - before));
        }
    }
    return 0;
}
