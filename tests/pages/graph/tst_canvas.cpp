/*
 * Tests GraphCanvas, which builds a GraphView on its first update and hands each later
 * GraphCanvasInput to it. The checks cover which input changes rebuild the graph, which only
 * reheat the simulation and which do neither. They also cover how the zoom and fit trigger
 * counters act and in what order select and stats callbacks arrive around a rebuild. Smaller tests
 * pin GraphParams' structure key and equality, the shared GraphParamsStore, and the equality rules
 * of GraphSelection and GraphStats.
 */
#include "GraphViewHarness.h"

#include "pages/graph/GraphCanvas.h"
#include "pages/graph/GraphParams.h"

using namespace olvane;
using namespace olvane::graphtest;
using pages::GraphCanvas;
using pages::GraphCanvasInput;
using pages::GraphParams;
using pages::GraphParamsStore;
using pages::GraphSelection;
using pages::GraphStats;
using pages::GraphView;

namespace {

// The smallest graph with every node kind: a tag node for t, because two memories carry it, and
// entities a and b joined by one relation.
GraphData canvasGraph()
{
    return GraphData{{memory(QStringLiteral("m1"), {QStringLiteral("t")}), memory(QStringLiteral("m2"), {QStringLiteral("t")})},
                     {entity(QStringLiteral("a")), entity(QStringLiteral("b"))},
                     {relation(QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("b"))}};
}

} // namespace

class TestGraphCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Successive page updates on one canvas, each with what it must and must not do.
    void successiveUpdates()
    {
        QWidget page;
        page.resize(500, 400);
        GraphCanvas canvas(&page);
        const GraphData data = canvasGraph();
        // The trigger counters start nonzero, so the check below shows that values already present
        // when the view is created cause no zoom or fit.
        GraphCanvasInput input{data.memories, data.entities, data.relations, GraphParams{}, false, 1, 5, 7, 9, {}, {}};
        input.params.spread = 1.5; // not the view's starting 1.0
        canvas.update(input);
        GraphView *view = canvas.view();
        QVERIFY(view);
        view->resize(500, 400);
        // The first update schedules a build rather than building inside update, so the view
        // exists before the graph does.
        QVERIFY(view->rebuildPending());
        QCOMPARE(view->zoom(), 1.0); // triggers present at creation ask for nothing
        QSignalSpy installed(view, &GraphView::graphInstalled);
        QVERIFY(installed.wait(20000));
        // Lets the view finish its first frames, so the position snapshots below start from a
        // quiet state.
        QTest::qWait(80);

        // Each step states whether its change must schedule a rebuild and whether it must reheat
        // the simulation.
        struct Step {
            const char *name;
            std::function<void(GraphCanvasInput &)> change;
            bool rebuilds;
            bool kicks;
        };
        const std::vector<Step> steps{
            {"first update without rebuild kicks for the page's spread", [](GraphCanvasInput &) {}, false, true},
            {"unchanged", [](GraphCanvasInput &) {}, false, false},
            {"node size", [](GraphCanvasInput &in) { in.params.nodeScale = 1.6; }, false, false},
            {"link opacity and labels", [](GraphCanvasInput &in) {
                 in.params.edgeOpacity = 0.2;
                 in.params.showLabels = false;
             }, false, false},
            {"drift", [](GraphCanvasInput &in) { in.params.animate = false; }, false, false},
            {"spread", [](GraphCanvasInput &in) { in.params.spread = 2; }, false, true},
            {"charge", [](GraphCanvasInput &in) { in.params.charge = 0.5; }, false, true},
            {"tag clusters", [](GraphCanvasInput &in) { in.params.showTags = false; }, true, false},
            {"search keystroke", [](GraphCanvasInput &in) { in.params.search = QStringLiteral("a"); }, true, false},
            {"revision with equal arrays", [](GraphCanvasInput &in) { ++in.revision; }, true, false},
            {"dark", [](GraphCanvasInput &in) { in.isDark = true; }, false, false},
        };
        for (const Step &step : steps) {
            installed.clear();
            // Positions before the change, compared afterwards to show that update itself never
            // moves nodes.
            const std::vector<QPointF> before = [&] {
                std::vector<QPointF> p;
                for (const auto &node : view->engine().nodes)
                    p.emplace_back(node.x, node.y);
                return p;
            }();
            // A low alpha makes a kick visible as a jump to exactly 0.35. Steps that must not kick
            // leave 0.01 in place, which fails the equality.
            view->engine().alpha = 0.01;
            step.change(input);
            canvas.update(input);
            QCOMPARE(view->params(), input.params);
            QCOMPARE(view->isDark(), input.isDark);
            QVERIFY2(view->rebuildPending() == step.rebuilds, step.name);
            QVERIFY2((view->engine().alpha == 0.35) == step.kicks, step.name);
            for (size_t i = 0; i < before.size(); ++i) // nothing moves inside an update
                QCOMPARE(QPointF(view->engine().nodes[i].x, view->engine().nodes[i].y), before[i]);
            // Waits for each rebuild to install, so the next step's snapshot and rebuildPending
            // check start from a built graph.
            if (step.rebuilds)
                QVERIFY2(installed.wait(20000), step.name);
        }
        QTest::qWait(80);

        // Camera triggers act once per change, whatever its size, about the centre.
        view->setCamera(1, {30, -20});
        // The middle of the 500 × 400 view.
        const QPointF centre(250, 200);
        const QPointF g = view->camera().viewToGraph(centre);
        // Raising the counter by 3 still zooms once, from 1 to 1.25. The graph point under the
        // centre stays fixed to within 1e-9.
        input.zoomInTrigger += 3;
        canvas.update(input);
        QCOMPARE(view->zoom(), 1.25);
        QVERIFY((view->camera().viewToGraph(centre) - g).manhattanLength() < 1e-9);
        // An update with unchanged counters must not zoom again.
        canvas.update(input);
        QCOMPARE(view->zoom(), 1.25);
        input.zoomOutTrigger += 1;
        canvas.update(input);
        // Zooming out multiplies by 0.8, so 1.25 × 0.8 brings the zoom back to 1.
        QCOMPARE(view->zoom(), 1.25 * 0.8);
        input.fitTrigger += 1;
        canvas.update(input);
        const double fitted = view->zoom();
        QVERIFY(fitted != 1.0);
        // After the camera is reset, an update with the same fitTrigger must not fit again, so the
        // zoom stays 1.
        view->setCamera(1, {});
        canvas.update(input);
        QCOMPARE(view->zoom(), 1.0);

        // Revision and fit together: rebuild, frame the old graph at once, the new one later.
        QStringList calls;
        // Both callbacks write to one list, so the test sees the order of selection and stats
        // reports.
        input.onSelect = [&](const std::optional<GraphSelection> &s) { calls << (s ? s->label : QStringLiteral("none")); };
        input.onStats = [&](const GraphStats &s) { calls << QStringLiteral("%1 nodes").arg(s.nodes); };
        input.memories.append(memory(QStringLiteral("m3")));
        ++input.revision;
        ++input.fitTrigger;
        // The fit acts at once on the old layout, giving the same zoom as the earlier fit, while
        // the rebuild runs behind it.
        canvas.update(input);
        QCOMPARE(view->zoom(), fitted);
        // Resetting the camera makes the second fit, on the installed graph, show as a zoom
        // change.
        view->setCamera(1, {});
        // The rebuild first clears the selection, reported as "none", and then reports stats for
        // the new graph.
        QTRY_COMPARE(calls, QStringList({QStringLiteral("none"), QStringLiteral("6 nodes")}));
        QTRY_VERIFY(view->zoom() != 1.0);
    }

    void paramsKeyAndEquality_data()
    {
        QTest::addColumn<GraphParams>("params");
        QTest::addColumn<QString>("key");
        GraphParams p;
        // The key joins showRelations, showTags, the space, type and relation filters, search and
        // maxNodes with "|", whose default is 350.
        QTest::newRow("defaults") << p << QStringLiteral("true|true|||||350");
        p.showTags = false;
        QTest::newRow("tag clusters off") << p << QStringLiteral("true|false|||||350");
        p = {};
        p.search = QStringLiteral("ab");
        QTest::newRow("search") << p << QStringLiteral("true|true||||ab|350");
        p = {};
        p.showRelations = false;
        p.spaceFilter = QStringLiteral("a|b");
        p.typeFilter = QStringLiteral("fact");
        p.relationFilter = QStringLiteral("knows");
        p.search = QStringLiteral(" Ab ");
        p.maxNodes = 500;
        // Nothing is escaped, so the space filter "a|b" reads like two fields, and search keeps
        // its spaces and case.
        QTest::newRow("every part, unescaped") << p << QStringLiteral("false|true|a|b|fact|knows| Ab |500");
        p = {};
        p.nodeScale = 2;
        p.edgeOpacity = 0.1;
        p.spread = 3;
        p.charge = 0.2;
        p.showLabels = false;
        p.animate = false;
        // Size, opacity, forces, labels and drift stay out of the key. The next test shows that
        // they still make the params unequal to the defaults.
        QTest::newRow("look and forces leave it") << p << QStringLiteral("true|true|||||350");
    }

    void paramsKeyAndEquality()
    {
        QFETCH(GraphParams, params);
        QFETCH(QString, key);
        QCOMPARE(params.structureKey(), key);
        // Only the defaults row equals GraphParams{}, since every other row changes at least one
        // field, including fields the key leaves out.
        QCOMPARE(params == GraphParams{}, QTest::currentDataTag() == QByteArrayLiteral("defaults"));
    }

    void paramsStoreKeepsTheLastSettings()
    {
        // The store is one instance per process. The test expects it still at defaults, so nothing
        // earlier in this process may have set it.
        GraphParamsStore &store = GraphParamsStore::shared();
        QCOMPARE(&store, &GraphParamsStore::shared());
        QCOMPARE(store.params(), GraphParams{});
        QSignalSpy changed(&store, &GraphParamsStore::paramsChanged);
        GraphParams p;
        p.maxNodes = 500;
        store.setParams(p);
        QCOMPARE(GraphParamsStore::shared().params().maxNodes, 500);
        // Exactly one paramsChanged signal for one setParams call.
        QCOMPARE(changed.size(), 1);
    }

    void selectionEquality()
    {
        const GraphSelection mem{GraphSelection::Kind::Memory, QStringLiteral("x"), memory(QStringLiteral("m")), {}, 1};
        GraphSelection moreLinks = mem;
        moreLinks.degree = 9;
        moreLinks.memory->content = QStringLiteral("edited");
        // Equality ignores degree and the memory's content. Both copies still hold memory m, and
        // that is what counts.
        QVERIFY(mem == moreLinks);
        GraphSelection noMemory = mem;
        noMemory.memory.reset();
        // A copy without its memory no longer matches the one that has it.
        QVERIFY(!(mem == noMemory));
        const GraphSelection tag{GraphSelection::Kind::Tag, QStringLiteral("same"), {}, {}, 1};
        const GraphSelection ent{GraphSelection::Kind::Entity, QStringLiteral("same"), {}, {}, 1};
        // The same label under a different kind is a different selection.
        QVERIFY(!(tag == ent));
        GraphSelection otherEntity = ent;
        otherEntity.entity = entity(QStringLiteral("e2"));
        // Entity selections differ when their entities differ, even with equal labels and degrees.
        QVERIFY(!(ent == otherEntity));
        // GraphStats compares both of its fields.
        QVERIFY((GraphStats{3, 4}) == (GraphStats{3, 4}));
        QVERIFY(!((GraphStats{3, 4}) == (GraphStats{3, 5})));
    }
};

QTEST_MAIN(TestGraphCanvas)
#include "tst_canvas.moc"
