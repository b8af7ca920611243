#include "GraphViewHarness.h"

#include <QApplication>
#include <QWheelEvent>

#include <cmath>

using namespace olvane;
using namespace olvane::graphtest;
using pages::GraphEngine;
using pages::GraphSelection;
using pages::GraphStats;
using pages::GraphView;

namespace {

// Hub, two entities joined by a relation, one loose memory.
GraphData smallGraph()
{
    return GraphData{{memory(QStringLiteral("m1"))},
                     {entity(QStringLiteral("a"), QStringLiteral("Ada")), entity(QStringLiteral("b"), QStringLiteral("Bob"))},
                     {relation(QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("b"))}};
}

// A view of 400 × 300 at zoom 1, centred, with the small graph laid out by hand.
struct Fixture {
    ManualClock clock;
    GraphView view;
    QStringList calls;

    Fixture()
    {
        view.resize(400, 300);
        view.setClock(clock.function());
        view.onSelect = [this](const std::optional<GraphSelection> &s) {
            calls << (s ? QStringLiteral("select:") + s->label : QStringLiteral("select:none"));
        };
        view.onStats = [this](const GraphStats &s) { calls << QStringLiteral("stats:%1,%2").arg(s.nodes).arg(s.links); };
    }

    bool ready()
    {
        if (!installGraph(view, smallGraph()))
            return false;
        QTest::qWait(80); // the queued callbacks and the delayed fit
        calls.clear();
        // hub (0,0), Ada (−100, 0), Bob (100, 0), memory (0, 80)
        placeNodes(view, {{0, 0}, {-100, 0}, {100, 0}, {0, 80}});
        view.setCamera(1, {});
        return true;
    }
    // Widget point of a graph point at the current camera.
    QPointF at(double x, double y) const { return view.camera().graphToWidget(x, y); }
};

} // namespace

class TestGraphView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Cleared selection, then counts, after the update that rebuilt; the fit 0.05 s later.
    void rebuildReportsThenFrames()
    {
        Fixture f;
        f.view.show();
        QSignalSpy installed(&f.view, &GraphView::graphInstalled);
        f.view.setData(smallGraph().memories, smallGraph().entities, smallGraph().relations);
        QVERIFY(f.view.rebuildPending());
        QVERIFY(f.calls.isEmpty());
        QVERIFY(installed.wait(20000));
        QVERIFY(f.calls.isEmpty()); // queued, not called inside the install
        QCOMPARE(f.view.zoom(), 1.0);
        QTRY_COMPARE(f.calls, QStringList({QStringLiteral("select:none"), QStringLiteral("stats:4,4")}));
        QTRY_VERIFY(f.view.zoom() != 1.0);
        // The layout keeps moving after the fit; hidden, the view stops ticking, and framing again
        // checks the fit against positions that hold still.
        f.view.hide();
        f.view.fit();
        double minX = 1e9, maxX = -1e9;
        for (const auto &node : f.view.engine().nodes) {
            minX = std::min(minX, node.x);
            maxX = std::max(maxX, node.x);
        }
        // Framed: the extremes sit 40 points inside the edges (or the height bounds it).
        const double left = f.view.camera().graphToView(minX, 0).x();
        const double right = f.view.camera().graphToView(maxX, 0).x();
        QVERIFY(std::abs((left + right) / 2 - 200) < 1e-6);
        QVERIFY(left >= 40 - 1e-6 && right <= 360 + 1e-6);
    }

    // A newer rebuild supersedes one in flight; only the last one is installed.
    void newerRebuildSupersedes()
    {
        Fixture f;
        QSignalSpy installed(&f.view, &GraphView::graphInstalled);
        const GraphData big = generateGraph(200, 60, 5, 5, 20, QDateTime::currentDateTimeUtc());
        f.view.setData(big.memories, big.entities, big.relations);
        f.view.setData(smallGraph().memories, smallGraph().entities, smallGraph().relations);
        QVERIFY(installed.wait(20000));
        QTest::qWait(100);
        QCOMPARE(installed.size(), 1);
        QCOMPARE(f.view.engine().nodes.size(), size_t(4));
        QVERIFY(!f.view.rebuildPending());
    }

    void clicksDragsAndPans()
    {
        Fixture f;
        f.view.show();
        QVERIFY(f.ready());
        QCOMPARE(f.view.pan(), QPointF(0, 0));
        QCOMPARE(f.view.zoom(), 1.0);

        // A 3-point drag on a node is a click: selected, reported, free again afterwards.
        const QPointF ada = f.at(-100, 0);
        press(&f.view, ada);
        QVERIFY(f.view.engine().nodes[1].pinned);
        dragTo(&f.view, ada + QPointF(1, 2));
        release(&f.view, ada + QPointF(1, 2));
        QCOMPARE(f.view.selected(), std::optional<int>(1));
        QCOMPARE(f.calls, QStringList{QStringLiteral("select:Ada")});
        QVERIFY(!f.view.engine().nodes[1].pinned);

        // A longer drag moves the node under the pointer (y up in graph space), not a click.
        f.calls.clear();
        const QPointF bob = f.at(100, 0);
        press(&f.view, bob);
        dragTo(&f.view, bob + QPointF(10, -20));
        QCOMPARE(f.view.engine().nodes[2].x, 110.0);
        QCOMPARE(f.view.engine().nodes[2].y, 20.0);
        QVERIFY(f.view.isAnimating());
        release(&f.view, bob + QPointF(10, -20));
        QVERIFY(f.calls.isEmpty());
        QVERIFY(!f.view.engine().nodes[2].pinned);
        QCOMPARE(f.view.selected(), std::optional<int>(1));

        // A drag from the hub pans (a downward drag moves the graph down) and leaves the hub.
        const QPointF hub = f.at(0, 0);
        press(&f.view, hub);
        dragTo(&f.view, hub + QPointF(10, 5));
        QVERIFY(f.view.isPanning());
        QCOMPARE(f.view.pan(), QPointF(10, -5));
        QCOMPARE(f.at(0, 0), hub + QPointF(10, 5));
        QCOMPARE(f.view.engine().nodes[0].x, 0.0);
        release(&f.view, hub + QPointF(10, 5));
        QVERIFY(!f.view.isPanning());
        QVERIFY(f.calls.isEmpty());

        // A click on the hub selects it; a click on empty space clears and reports none.
        press(&f.view, f.at(0, 0));
        release(&f.view, f.at(0, 0));
        QCOMPARE(f.calls.last(), QStringLiteral("select:Olvane"));
        press(&f.view, {390, 10});
        release(&f.view, {390, 10});
        QCOMPARE(f.calls.last(), QStringLiteral("select:none"));
        QCOMPARE(f.view.selected(), std::nullopt);

        // A double click on empty space frames the graph.
        const double before = f.view.zoom();
        doubleClick(&f.view, {390, 10});
        release(&f.view, {390, 10});
        QVERIFY(f.view.zoom() != before);
    }

    void hitTest()
    {
        Fixture f;
        QVERIFY(f.ready());
        auto &nodes = f.view.engine().nodes;
        // Ada and Bob overlap around x = 0 … 6: the nearer centre wins, a tie goes to the lower index.
        placeNodes(f.view, {{-150, -100}, {0, 0}, {6, 0}, {150, 100}});
        QCOMPARE(f.view.nodeAt(f.view.camera().graphToView(1, 0)), std::optional<int>(1));
        QCOMPARE(f.view.nodeAt(f.view.camera().graphToView(5, 0)), std::optional<int>(2));
        QCOMPARE(f.view.nodeAt(f.view.camera().graphToView(3, 0)), std::optional<int>(1));
        // A node drawn smaller than 5 points is hit up to 9 points away, not beyond.
        nodes[3].radius = 1;
        const QPointF small = f.view.camera().graphToView(150, 100);
        QCOMPARE(f.view.nodeAt(small + QPointF(9, 0)), std::optional<int>(3));
        QCOMPARE(f.view.nodeAt(small + QPointF(9.01, 0)), std::nullopt);
        // A large one: radius + 4.
        nodes[3].radius = 20;
        QCOMPARE(f.view.nodeAt(small + QPointF(0, 24)), std::optional<int>(3));
        QCOMPARE(f.view.nodeAt(small + QPointF(0, 24.5)), std::nullopt);
    }

    void zoomAndFitLimits()
    {
        Fixture f;
        QVERIFY(f.ready());
        // The graph point under the pointer stays under it; limits 0.12 and 6.
        const QPointF anchor(300, 100);
        const QPointF g = f.view.camera().viewToGraph(anchor);
        f.view.zoomAt(anchor, 2.5);
        QCOMPARE(f.view.zoom(), 2.5);
        QVERIFY((f.view.camera().viewToGraph(anchor) - g).manhattanLength() < 1e-9);
        f.view.zoomAt(anchor, 100);
        QCOMPARE(f.view.zoom(), 6.0);
        f.view.zoomAt(anchor, 1e-6);
        QCOMPARE(f.view.zoom(), 0.12);

        // Wheel: a touchpad's pixels are the precise delta; a wheel notch counts as lines × 3.
        f.view.zoomAt(anchor, 1 / 0.12);
        const QPointF widgetAnchor = f.view.camera().viewToWidget(anchor);
        QWheelEvent touchpad(widgetAnchor, f.view.mapToGlobal(widgetAnchor), QPoint(0, 40), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.view, &touchpad);
        QVERIFY(std::abs(f.view.zoom() - std::pow(1.0025, 40)) < 1e-9);
        QWheelEvent wheel(widgetAnchor, f.view.mapToGlobal(widgetAnchor), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.view, &wheel);
        const double lines = QApplication::wheelScrollLines();
        QVERIFY(std::abs(f.view.zoom() - std::pow(1.0025, 40) * std::pow(1.0025, -3 * lines)) < 1e-9);

        // Framing: at most 3, at least 0.12; nodes within one unit span 1.
        placeNodes(f.view, {{0, 0}, {0.5, 0.2}, {0.9, 0.9}, {0.1, 0.3}});
        f.view.fit();
        QCOMPARE(f.view.zoom(), 3.0);
        QCOMPARE(f.view.pan(), QPointF(-0.45 * 3, -0.45 * 3));
        placeNodes(f.view, {{0, 0}, {-5000, 0}, {5000, 0}, {0, 10}});
        f.view.fit();
        QCOMPARE(f.view.zoom(), 0.12);
        placeNodes(f.view, {{0, 0}, {-100, 0}, {100, 0}, {0, 10}});
        f.view.fit();
        QCOMPARE(f.view.zoom(), (400.0 - 80) / 200);
    }

    // A frame's length counts between 0.2 and 2 frames.
    void frameLengthIsClamped_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("dt");
        QTest::newRow("one frame") << 1.0 / 60 << 1.0;
        QTest::newRow("after the background") << 5.0 << 2.0;
        QTest::newRow("no time at all") << 0.0 << 0.2;
        QTest::newRow("a very short one") << 0.001 << 0.2;
    }

    void frameLengthIsClamped()
    {
        QFETCH(double, seconds);
        QFETCH(double, dt);
        Fixture f;
        QVERIFY(f.ready());
        // A free node coasting at alpha 0: it moves by dt × 0.86 × its speed.
        auto &engine = f.view.engine();
        engine.nodes.resize(2);
        engine.links.clear();
        engine.neighbors.assign(2, {});
        engine.nodes[1].x = 100;
        engine.nodes[1].y = 0;
        engine.nodes[1].vx = 1;
        engine.alpha = 0;
        f.view.tick(); // sets the reference time
        engine.nodes[1].vx = 1;
        const double x = engine.nodes[1].x;
        f.clock.now += seconds;
        engine.alpha = 0;
        f.view.tick();
        QVERIFY(std::abs(engine.nodes[1].x - x - dt * 0.86) < 1e-9);
    }

    void stopRule()
    {
        Fixture f;
        f.view.show();
        QVERIFY(f.ready());
        pages::GraphParams params = f.view.params();
        params.animate = false;
        f.view.setParams(params);
        auto &engine = f.view.engine();
        const auto settle = [&] {
            for (auto &node : engine.nodes)
                node.vx = node.vy = 0;
            engine.alpha = 0.01;
        };
        // Held while a node is dragged or the camera panned.
        f.view.kick();
        press(&f.view, f.at(0, 0)); // panning from the hub
        settle();
        f.view.tick();
        QVERIFY(f.view.isAnimating());
        release(&f.view, f.at(0, 0));
        settle();
        f.clock.now += 1.0 / 60;
        f.view.tick();
        QVERIFY(!f.view.isAnimating());
        QVERIFY(!f.view.isTimerRunning());

        // Turning drift on at rest starts nothing; the next kick does, and it never stops.
        params.animate = true;
        f.view.setParams(params);
        QVERIFY(!f.view.isAnimating());
        f.view.kick();
        QVERIFY(f.view.isTimerRunning());
        QCOMPARE(engine.alpha, 0.35);
        settle();
        f.view.tick();
        QVERIFY(f.view.isAnimating());
        QCOMPARE(engine.alpha, GraphView::driftAlpha);
    }

    // Nobody sees it: no ticks. A settled, drifting layout ticks only for an active window
    // with the pointer over the graph, and restarts at the drift temperature.
    void timerFollowsVisibility()
    {
        Fixture f;
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QVERIFY(f.ready());
        f.view.kick();
        QVERIFY(f.view.isTimerRunning());
        f.view.hide();
        QVERIFY(f.view.isAnimating());
        QVERIFY(!f.view.isTimerRunning());
        f.view.show();
        QVERIFY(f.view.isTimerRunning());

        // Settle with drift on and the pointer away: the timer stops, the layout stays "drifting".
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&f.view, &leave);
        auto &engine = f.view.engine();
        for (auto &node : engine.nodes)
            node.vx = node.vy = 0;
        engine.alpha = 0.01;
        f.view.tick();
        QVERIFY(f.view.isAnimating());
        QVERIFY(!f.view.isTimerRunning());
        const quint64 ticks = f.view.ticks();
        QTest::qWait(100);
        QCOMPARE(f.view.ticks(), ticks);

        // The pointer comes back over an active window: drifting resumes at 0.006.
        engine.alpha = 0.001;
        QApplication::setActiveWindow(&f.view);
        QTRY_VERIFY(f.view.isActiveWindow());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), f.view.mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(&f.view, &enter);
        QVERIFY(f.view.isTimerRunning());
        QCOMPARE(engine.alpha, GraphView::driftAlpha);
        QTRY_VERIFY(f.view.ticks() > ticks);

        // And stops when it leaves.
        QCoreApplication::sendEvent(&f.view, &leave);
        f.view.tick();
        QVERIFY(!f.view.isTimerRunning());
    }

    // Destroyed with a build in flight, its timer running and callbacks queued: nothing runs
    // afterwards and nothing touches freed memory.
    void destroyedWhileBusy()
    {
        bool calledAfterDeath = false;
        bool dead = false;
        {
            auto *view = new GraphView;
            view->resize(300, 200);
            view->show();
            QVERIFY(installGraph(*view, smallGraph()));
            view->onSelect = [&](const std::optional<GraphSelection> &) { calledAfterDeath |= dead; };
            view->onStats = [&](const GraphStats &) { calledAfterDeath |= dead; };
            const GraphData big = generateGraph(300, 80, 5, 5, 20, QDateTime::currentDateTimeUtc());
            view->setData(big.memories, big.entities, big.relations);
            view->kick();
            QVERIFY(view->isTimerRunning());
            delete view;
            dead = true;
        }
        {
            // Callbacks queued by an install, then the view goes.
            auto *view = new GraphView;
            view->onSelect = [&](const std::optional<GraphSelection> &) { calledAfterDeath |= dead; };
            view->onStats = [&](const GraphStats &) { calledAfterDeath |= dead; };
            dead = false;
            QVERIFY(installGraph(*view, smallGraph()));
            dead = true;
            delete view;
        }
        QTest::qWait(400); // the abandoned build ends, the fit's time passes
        QVERIFY(!calledAfterDeath);
    }
};

QTEST_MAIN(TestGraphView)
#include "tst_view.moc"
