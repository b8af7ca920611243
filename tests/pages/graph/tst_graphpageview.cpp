/*
 * Drives the graph page's widgets. It covers KnowledgeGalaxyView with its sidebar, overlay,
 * floating buttons and details panel, and tests NodeDetailsPanel, FlowTags and GraphLegend on
 * their own. View tests serve fixture data through the fake peer and show the view. They wait for
 * loading to end or for graphReady, then act through clicks, key presses or state setters. They
 * check which area is shown, texts, geometry, zoom, and the params mirrored into the shared store.
 * init forces the light appearance and resets the store and rig for each test; cleanup settles
 * before the rig goes and drops the appearance override. The screenshots test saves light and dark
 * pictures.
 */
#include "GraphPageFixtures.h"
#include "GraphViewHarness.h"
#include "pages/PageFakes.h"
#include "pages/ReadingChecks.h"
#include "pages/graph/GraphLegend.h"
#include "pages/graph/GraphSidebar.h"
#include "pages/graph/KnowledgeGalaxyView.h"
#include "pages/graph/NodeDetailsPanel.h"
#include "support/TabStops.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace olvane;
using namespace olvane::graphtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::GraphParams;
using pages::GraphParamsStore;
using pages::GraphSelection;
using pages::GraphSidebar;
using pages::KnowledgeGalaxyView;
using pages::NodeDetailsPanel;
using test::HttpResponse;

namespace {

// Finds the ZelLabel named "title" under the area. It returns an empty string for a null area or a
// missing label, so a wrong area fails the comparison instead of crashing.
QString areaTitle(QWidget *area)
{
    auto *title = area ? area->findChild<ui::ZelLabel *>(u"title"_s) : nullptr;
    return title ? title->text() : QString();
}

// The view is shown, has loaded and its first graph is installed and framed.
bool graphReady(KnowledgeGalaxyView &view)
{
    // Waits up to 30 s for three things: a graph view, no rebuild pending, and at least one node
    // in the stats.
    if (!QTest::qWaitFor([&] { return view.graphView() && !view.graphView()->rebuildPending() && view.state()->stats().nodes > 0; }, 30000))
        return false;
    QTest::qWait(120); // the framing 50 ms after the install
    return true;
}

// Finds every descendant of type T. Callers index the result, so sidebarControls depends on the
// order this lookup returns.
template <typename T>
QList<T *> controls(QWidget *root)
{
    return root->findChildren<T *>();
}

void click(QWidget *widget)
{
    // A left click at the widget's centre, where a button or toggle takes it.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The desktop's own palette in the appearance, as the application gets it from the platform.
void darkDesktop(QWidget &view, bool dark)
{
    // Light leaves the palette as it is; dark sets dark greys for window, base and button, and a
    // near-white for the three text roles.
    if (!dark)
        return;
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, QColor(0x0D, 0x0D, 0x0D));
    palette.setColor(QPalette::Base, QColor(0x12, 0x12, 0x12));
    palette.setColor(QPalette::Button, QColor(0x1C, 0x1C, 0x1C));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(0xFA, 0xFA, 0xFA));
    view.setPalette(palette);
}

GraphSelection memorySelection(const model::MemoryUnit &memory)
{
    // The label is the first 20 characters of the content. The trailing count, shown as
    // CONNECTIONS for entities, tags and hubs, is fixed at 4 here; the memory facts never show it.
    return GraphSelection{GraphSelection::Kind::Memory, memory.content.left(20), memory, std::nullopt, 4};
}

} // namespace

class TestGraphPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init()
    {
        // false forces the light appearance for the test's views; cleanup passes std::nullopt to
        // drop the override again.
        ui::Appearance::instance().setOverride(false);
        GraphParamsStore::shared().setParams(GraphParams{});
        m_rig = std::make_unique<pagetest::PageRig>();
    }
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Loading first, then the failure in the engine's words; "Reload graph" brings the loading
    // view back and then the graph.
    void loadingFailedAndReload()
    {
        // The memories list fails only after 150 ms, so the loading view can be seen right after
        // show.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("boom", 500).after(150ms));
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1000, 700);
        view.show();
        QCOMPARE(view.shownArea(), view.loadingView());
        QTRY_COMPARE(view.shownArea(), view.failedView());
        // The failed view's title is the state's error text as it stands.
        QCOMPARE(areaTitle(view.failedView()), u"HTTP 500: boom"_s);

        GraphData data = realisticGraph();
        serveGraph(*m_rig->peer, data);
        // serveGraph supplies the other answers; this route overrides memories with a delay, so
        // the loading view can be seen again after the click.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::json(model::encodeJson(data.memories)).after(150ms));
        click(view.sidebar()->reloadButton());
        QCOMPARE(view.shownArea(), view.loadingView());
        QTRY_COMPARE(view.shownArea(), view.graphLayers());
        QVERIFY(view.graphView());
    }

    void emptyAndEntitiesOnly_data()
    {
        QTest::addColumn<int>("entities");
        QTest::addColumn<bool>("graph");
        // With no memories, three entities are still enough for a graph; with none, the empty view
        // and its message show.
        QTest::newRow("nothing to map") << 0 << false;
        QTest::newRow("three entities") << 3 << true;
    }
    void emptyAndEntitiesOnly()
    {
        QFETCH(int, entities);
        QFETCH(bool, graph);
        GraphData data = realisticGraph();
        data.memories.clear();
        data.entities = data.entities.mid(0, entities);
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1000, 700);
        view.show();
        QTRY_VERIFY(!view.state()->loadingGraph());
        QCOMPARE(view.shownArea(), graph ? view.graphLayers() : view.emptyView());
        if (!graph)
            QCOMPARE(areaTitle(view.emptyView()), u"No memories to map yet \u2014 add some and they'll appear here."_s);
    }

    // The overlay counts every loaded entity, and says 0 nodes until the graph reports; the page
    // may be left while the graph is still being built.
    void overlayBeforeTheFirstCounts()
    {
        GraphData data = realisticGraph();
        data.entities.clear();
        // 500 entities and no relations, so the counts line can be checked before the graph
        // reports anything.
        for (int i = 0; i < 500; ++i)
            data.entities.append(entity(u"e%1"_s.arg(i)));
        data.relations.clear();
        serveGraph(*m_rig->peer, data);
        auto *view = new KnowledgeGalaxyView(m_rig->env());
        view->resize(1000, 700);
        view->show();
        QTRY_COMPARE(view->shownArea(), view->graphLayers());
        QCOMPARE(view->countsText(), u"0 nodes \u00B7 0 links \u00B7 500 entities"_s);
        // The first build is still pending here, so deleting the view now tests leaving mid-build.
        QVERIFY(view->graphView()->rebuildPending());
        delete view;
        QTest::qWait(100);
        pagetest::settle();
    }

    // Counts after the build; one zoom step per press, about the centre; tooltips.
    void overlayAndFloatingButtons()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 720);
        view.show();
        QVERIFY(graphReady(view));
        const auto &engine = view.graphView()->engine();
        // Nodes and links come from the engine after the build; the 6 entities are the fixture's
        // loaded count.
        QCOMPARE(view.countsText(), u"%1 nodes \u00B7 %2 links \u00B7 6 entities"_s.arg(engine.nodes.size()).arg(engine.links.size()));
        QCOMPARE(view.overlay()->pos(), QPoint(16, 16));

        const QList<QWidget *> buttons = view.floatingButtons();
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons.at(0)->toolTip(), u"Zoom in"_s);
        QCOMPARE(buttons.at(1)->toolTip(), u"Zoom out"_s);
        QCOMPARE(buttons.at(2)->toolTip(), u"Fit graph to view"_s);
        const QWidget *layers = view.graphLayers();
        // The fit button's rectangle in layer coordinates. QRect::right() is inclusive, hence
        // width - 1 - right: for a layer 1000 wide, a right edge at 983 gives 1000 - 1 - 983 = 16.
        const QRect last(buttons.at(2)->mapTo(layers, QPoint(0, 0)), buttons.at(2)->size());
        QCOMPARE(last.size(), QSize(30, 30));
        QCOMPARE(layers->width() - 1 - last.right(), 16);
        QCOMPARE(layers->height() - 1 - last.bottom(), 16);

        const double before = view.graphView()->zoom();
        click(buttons.at(0));
        QCOMPARE(view.state()->zoomInTrigger(), 1);
        // Each zoom-in press multiplies by 1.25 and each zoom-out by 0.8. So in, in, out ends at
        // before × 1.25, because 1.25 × 0.8 = 1.
        QCOMPARE(view.graphView()->zoom(), before * 1.25);
        click(buttons.at(0));
        QCOMPARE(view.state()->zoomInTrigger(), 2);
        QCOMPARE(view.graphView()->zoom(), before * 1.25 * 1.25);
        click(buttons.at(1));
        QCOMPARE(view.state()->zoomOutTrigger(), 1);
        QCOMPARE(view.graphView()->zoom(), before * 1.25 * 1.25 * 0.8);
        click(buttons.at(2));
        // Fit is checked only through its trigger count, not through the zoom it produces.
        QCOMPARE(view.state()->fitTrigger(), 1);
    }

    // A click on a node opens the details panel 14 from the top and right; its close button clears it.
    void detailsPanelFromAClick()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 720);
        view.show();
        QVERIFY(graphReady(view));
        pages::GraphView *graph = view.graphView();
        GraphParams still = view.state()->params();
        // With the drift off, the node should stay where it is located below until the click
        // lands.
        still.animate = false;
        view.state()->setParams(still);
        int memoryNode = -1;
        // The first memory node in engine order; the test needs at least one.
        for (size_t i = 0; i < graph->engine().nodes.size(); ++i) {
            if (graph->engine().nodes[i].kind == GraphSelection::Kind::Memory) {
                memoryNode = int(i);
                break;
            }
        }
        QVERIFY(memoryNode >= 0);
        // Converts the node's screen position into widget coordinates for the press and release.
        const QPointF at = graph->camera().viewToWidget(graph->toScreen(memoryNode));
        graphtest::press(graph, at);
        graphtest::release(graph, at);
        QTRY_VERIFY(view.state()->selection());
        QTRY_VERIFY(view.detailsPanel());
        QCOMPARE(view.detailsPanel()->title(), u"MEMORY"_s);
        const QWidget *layers = view.graphLayers();
        const QRect panel = view.detailsPanel()->geometry();
        // 290 wide, with 14 between the panel and the layers' top and right edges; the right gap
        // again uses the inclusive right().
        QCOMPARE(panel.width(), 290);
        QCOMPARE(panel.top(), 14);
        QCOMPARE(layers->width() - 1 - panel.right(), 14);

        click(view.detailsPanel()->closeButton());
        QVERIFY(!view.state()->selection());
        QVERIFY(!view.detailsPanel());
        // Closing the panel clears only the selection; the graph view object is the same one.
        QCOMPARE(view.graphView(), graph); // the graph stays as it was
    }

    // What the details panel says about each kind of node.
    void detailsPanelBodies_data()
    {
        QTest::addColumn<GraphSelection>("selection");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("headline");
        // Each fact is written "LABEL=value" so a whole list compares in one step.
        QTest::addColumn<QStringList>("facts"); // "LABEL=value"
        QTest::addColumn<QStringList>("tags");

        // The tags repeat "garden" to show duplicates kept. Importance 0.5 becomes IMPORTANCE=0.50
        // and the true flag EVERGREEN=yes.
        model::MemoryUnit tagged = memory(u"m1"_s, {u"garden"_s, u"spring"_s, u"garden"_s}, 0.5, true, {}, u"Plant tomatoes"_s);
        tagged.lifecycle = u"activated"_s;
        model::MemoryUnit plain = memory(u"m2"_s, {}, 1.0, false, {}, u"No tags here"_s);
        QTest::newRow("memory") << memorySelection(tagged) << "MEMORY"
                                << "Plant tomatoes"
                                << QStringList{u"TYPE=semantic"_s, u"SPACE=user"_s, u"LIFECYCLE=activated"_s, u"IMPORTANCE=0.50"_s,
                                               u"EVERGREEN=yes"_s}
                                << QStringList{u"garden"_s, u"spring"_s, u"garden"_s};
        // The lifecycle is left as the fixture sets it, and the facts show it as "active".
        QTest::newRow("memory without tags") << memorySelection(plain) << "MEMORY"
                                             << "No tags here"
                                             << QStringList{u"TYPE=semantic"_s, u"SPACE=user"_s, u"LIFECYCLE=active"_s,
                                                            u"IMPORTANCE=1.00"_s, u"EVERGREEN=no"_s}
                                             << QStringList{};
        // The long id is shown as 7c1e2f90, while the five-character id in the next row stays
        // whole. The entity type defaults to person when none is given.
        QTest::newRow("entity, long id") << GraphSelection{GraphSelection::Kind::Entity, u"Dana"_s, std::nullopt,
                                                           entity(u"7c1e2f90-aaaa-4bbb-8ccc-000000000001"_s, u"Dana"_s), 1}
                                         << "ENTITY"
                                         << "Dana" << QStringList{u"ENTITY TYPE=person"_s, u"CONNECTIONS=1"_s, u"ID=7c1e2f90"_s}
                                         << QStringList{};
        QTest::newRow("entity, short id") << GraphSelection{GraphSelection::Kind::Entity, u"Lee"_s, std::nullopt,
                                                            entity(u"ab123"_s, u"Lee"_s, u"tool"_s), 3}
                                          << "ENTITY"
                                          << "Lee" << QStringList{u"ENTITY TYPE=tool"_s, u"CONNECTIONS=3"_s, u"ID=ab123"_s}
                                          << QStringList{};
        QTest::newRow("tag") << GraphSelection{GraphSelection::Kind::Tag, u"#garden"_s, std::nullopt, std::nullopt, 7} << "TAG"
                             << "#garden" << QStringList{u"TAG=#garden"_s, u"CONNECTIONS=7"_s} << QStringList{};
        // A hub's title is its label in capitals, OLVANE, not a fixed kind word like MEMORY,
        // ENTITY or TAG.
        QTest::newRow("hub") << GraphSelection{GraphSelection::Kind::Hub, u"Olvane"_s, std::nullopt, std::nullopt, 12} << "OLVANE"
                             << "Olvane" << QStringList{u"NODE=Olvane"_s, u"CONNECTIONS=12"_s} << QStringList{};
    }
    void detailsPanelBodies()
    {
        QFETCH(GraphSelection, selection);
        QFETCH(QString, title);
        QFETCH(QString, headline);
        QFETCH(QStringList, facts);
        QFETCH(QStringList, tags);
        NodeDetailsPanel panel([] {});
        panel.setAvailableHeight(700);
        panel.setSelection(selection);
        QCOMPARE(panel.title(), title);
        QCOMPARE(panel.headline(), headline);
        QStringList shown;
        for (const auto &fact : panel.facts())
            shown.append(fact.first + u'=' + fact.second);
        QCOMPARE(shown, facts);
        QCOMPARE(panel.tagChips(), tags);
        // The TAGS caption only with tags; a tag listed twice is two chips.
        const auto flows = panel.findChildren<pages::FlowTags *>();
        QCOMPARE(flows.size(), tags.isEmpty() ? 0 : 1);
        if (!tags.isEmpty())
            QCOMPARE(flows.first()->chipRects(262).size(), tags.size());
    }

    // The body takes its natural height up to max(available − 96, 140), and scrolls beyond.
    void detailsPanelHeightCap_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("expected"); // -1: the natural height, below the cap
        QTest::newRow("short text") << 700 << 1 << -1;
        // Caps traced: 400 - 96 = 304; 180 - 96 = 84, raised to the 140 floor. At 700 the cap is
        // 604, well above one paragraph.
        QTest::newRow("long text, tall window") << 400 << 40 << 304;
        QTest::newRow("long text, short window") << 180 << 40 << 140;
    }
    void detailsPanelHeightCap()
    {
        QFETCH(int, available);
        QFETCH(int, paragraphs);
        QFETCH(int, expected);
        QString text;
        for (int i = 0; i < paragraphs; ++i)
            text += u"A long memory about the garden and the plans for next spring. "_s;
        NodeDetailsPanel panel([] {});
        panel.setAvailableHeight(available);
        panel.setSelection(memorySelection(memory(u"m"_s, {u"garden"_s}, 0.5, false, {}, text)));
        const auto *scroll = panel.findChild<QScrollArea *>();
        // The body's natural height at the panel's inner width of 262.
        const int natural = scroll->widget()->layout()->heightForWidth(290 - 28);
        if (expected < 0) {
            QCOMPARE(panel.bodyHeight(), natural);
            QVERIFY(natural < NodeDetailsPanel::bodyCap(available));
        } else {
            // The natural height must exceed the cap, so the cap, not the text, decides the
            // result.
            QVERIFY(natural > expected);
            QCOMPARE(panel.bodyHeight(), expected);
        }
    }

    // A memory too long to grow is whole in a headline that scrolls itself in what the cap
    // leaves beside the facts, so the body needs no scroll bar of its own.
    void detailsPanelLongMemory()
    {
        const QString text = test::readingProse(30000);
        NodeDetailsPanel panel([] {});
        panel.setAvailableHeight(600);
        panel.setSelection(memorySelection(memory(u"m"_s, {u"garden"_s}, 0.5, false, {}, text)));
        panel.show();
        QCOMPARE(panel.headline(), text);
        auto *headline = panel.findChild<ui::ReadingText *>(u"headline"_s);
        QVERIFY(headline->scrollsItself());
        // With 600 available the cap is 600 - 96 = 504, and the body takes all of it.
        QCOMPARE(panel.bodyHeight(), NodeDetailsPanel::bodyCap(600));
        QVERIFY(headline->height() < panel.bodyHeight());
        QCOMPARE(panel.findChild<QScrollArea *>()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The headline itself has something to scroll, which is why the body's scroll bar stays
        // off.
        QVERIFY(headline->verticalScrollBar()->maximum() > 0);
    }

    void flowTagColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        // Rows agree with fitting as many 40-wide columns as possible with 4 between them, then
        // sharing out the width. At 200, four columns need 4·40+3·4 = 172 and five need 216, so
        // four cells of (200−12)/4 = 47. At 1000 that gives 22 cells of 41.
        QTest::newRow("262") << 262 << 6 << 40;
        QTest::newRow("100") << 100 << 2 << 48;
        // Below one full column there is still one column, as wide as the space.
        QTest::newRow("narrower than one column") << 30 << 1 << 30;
        QTest::newRow("wide") << 1000 << 22 << 41;
        QTest::newRow("200") << 200 << 4 << 47;
    }
    void flowTagColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cell);
        QCOMPARE(pages::FlowTags::columnCount(width), columns);
        QCOMPARE(pages::FlowTags::columnWidth(width), cell);
    }

    // Cells in rows of six at 262; a long tag wraps inside its cell.
    void flowTagPlacement()
    {
        QStringList tags;
        for (int i = 0; i < 7; ++i)
            tags.append(u"t%1"_s.arg(i));
        tags.append(u"averyveryverylongtagwithoutbreaks"_s);
        pages::FlowTags flow(tags);
        const QList<QRect> rects = flow.chipRects(262);
        QCOMPARE(rects.size(), 8);
        // A step of 44 is the 40 cell plus 4 of gap, so the sixth chip starts at 220 and the
        // seventh wraps to a new row at 0.
        QCOMPARE(rects.at(1).left(), 44);
        QCOMPARE(rects.at(5).left(), 5 * 44);
        QCOMPARE(rects.at(6).left(), 0);
        QVERIFY(rects.at(6).top() > rects.at(0).bottom());
        QVERIFY(rects.at(7).width() <= 40);
        // The unbroken tag stays inside its 40-wide cell and grows to more than two chip rows
        // instead of widening.
        QVERIFY(rects.at(7).height() > 2 * rects.at(0).height());
    }

    // Each sidebar control writes its field; structural ones rebuild the graph, the others do not.
    void sidebarControls()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 900);
        view.show();
        QVERIFY(graphReady(view));
        GraphSidebar *sidebar = view.sidebar();
        const auto sliders = controls<ui::ZELSlider>(sidebar);
        const auto toggles = controls<ui::ZELToggle>(sidebar);
        const auto selects = controls<ui::SelectBase>(sidebar);
        QCOMPARE(sliders.size(), 4);
        QCOMPARE(toggles.size(), 4);
        QCOMPARE(selects.size(), 3); // Space, Type and, with relation types loaded, Relation

        // How the graph takes a change: drawn again only, set moving again, or rebuilt.
        enum Reaction { redraw, kick, rebuild };
        struct Step {
            const char *name;
            std::function<void()> act;
            std::function<bool(const GraphParams &)> written;
            Reaction reaction;
        };
        // Makes a step action that presses one key on the given widget.
        const auto key = [](QWidget *w, Qt::Key k) { return [w, k] { QTest::keyClick(w, k); }; };
        // The steps run in order and build on one another. End and Home drive sliders to their
        // limits; each toggle flips from its default; "space back to All" undoes the earlier space
        // choice.
        const std::vector<Step> steps{
            {"node size to its right end", key(sliders.at(0), Qt::Key_End), [](const GraphParams &p) { return p.nodeScale == 2.2; },
             redraw},
            {"node size to its left end", key(sliders.at(0), Qt::Key_Home), [](const GraphParams &p) { return p.nodeScale == 0.5; },
             redraw},
            {"link opacity", key(sliders.at(1), Qt::Key_End), [](const GraphParams &p) { return p.edgeOpacity == 1.0; }, redraw},
            {"spread", key(sliders.at(2), Qt::Key_End), [](const GraphParams &p) { return p.spread == 2.0; }, kick},
            {"repulsion", key(sliders.at(3), Qt::Key_Home), [](const GraphParams &p) { return p.charge == 0.4; }, kick},
            {"labels", [&] { click(toggles.at(0)); }, [](const GraphParams &p) { return !p.showLabels; }, redraw},
            {"gentle drift", [&] { click(toggles.at(1)); }, [](const GraphParams &p) { return !p.animate; }, redraw},
            {"entity relations", [&] { click(toggles.at(2)); }, [](const GraphParams &p) { return !p.showRelations; }, rebuild},
            {"tag clusters", [&] { click(toggles.at(3)); }, [](const GraphParams &p) { return !p.showTags; }, rebuild},
            {"space", [&] { selects.at(0)->chooseRow(1); }, [](const GraphParams &p) { return p.spaceFilter == u"user"_s; }, rebuild},
            {"type", [&] { selects.at(1)->chooseRow(4); }, [](const GraphParams &p) { return p.typeFilter == u"fact"_s; }, rebuild},
            {"relation", [&] { selects.at(2)->chooseRow(1); }, [](const GraphParams &p) { return p.relationFilter == u"depends_on"_s; },
             rebuild},
            {"space back to All", [&] { selects.at(0)->chooseRow(0); }, [](const GraphParams &p) { return p.spaceFilter.isEmpty(); },
             rebuild},
            {"search keystroke", [&] { QTest::keyClick(sidebar->findChild<ui::ZELSearchField *>()->field(), Qt::Key_G); },
             [](const GraphParams &p) { return p.search == u"g"_s; }, rebuild},
        };
        for (const Step &step : steps) {
            // Waits for any earlier rebuild, so a pending rebuild after this step's action belongs
            // to this step.
            QVERIFY2(QTest::qWaitFor([&] { return !view.graphView()->rebuildPending(); }, 30000), step.name);
            view.graphView()->engine().alpha = 0.01; // cooled down: a kick shows
            step.act();
            QVERIFY2(step.written(view.state()->params()), step.name);
            QCOMPARE(GraphParamsStore::shared().params(), view.state()->params());
            // Only the structural steps leave a rebuild pending.
            QVERIFY2(view.graphView()->rebuildPending() == (step.reaction == rebuild), step.name);
            if (step.reaction != rebuild)
                QVERIFY2((view.graphView()->engine().alpha >= 0.35) == (step.reaction == kick), step.name);
        }
        // The value texts follow the sliders, in "%.2f".
        QCOMPARE(GraphSidebar::sliderText(0.5), u"0.50"_s);
        const auto values = sidebar->findChildren<ui::ZelLabel *>();
        QVERIFY(std::any_of(values.begin(), values.end(), [](auto *l) { return l->text() == u"2.00"_s; })); // spread
        QVERIFY(std::any_of(values.begin(), values.end(), [](auto *l) { return l->text() == u"0.40"_s; })); // repulsion
        // Space was set back to All; Type stays on row 4, fact.
        QCOMPARE(selects.at(0)->currentLabel(), u"All"_s);
        QCOMPARE(selects.at(1)->currentLabel(), u"fact"_s);
    }

    // The "Relation" row shows once relation types are loaded; the clear button while searching.
    void relationRowAndSearchClear()
    {
        GraphData data = realisticGraph();
        const QList<model::Relation> relations = data.relations;
        data.relations.clear();
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 900);
        view.show();
        QTRY_VERIFY(!view.state()->loadingGraph());
        // No relations were loaded, so there is no Relation row at all.
        QVERIFY(!view.sidebar()->relationRow());

        data.relations = relations;
        serveGraph(*m_rig->peer, data);
        // Reloads through the state directly, so the row appears without recreating the view.
        QCoro::waitFor(view.state()->reload());
        QVERIFY(view.sidebar()->relationRow());
        QVERIFY(view.sidebar()->relationRow()->isVisibleTo(view.sidebar()));
        auto *relationSelect = view.sidebar()->relationRow()->findChild<ui::SelectBase *>();
        // All, then the five loaded relation types.
        QCOMPARE(relationSelect->optionCount(), 6);
        QCOMPARE(relationSelect->labelAt(0), u"All"_s);
        QCOMPARE(relationSelect->labelAt(1), u"depends_on"_s);

        auto *search = view.sidebar()->findChild<ui::ZELSearchField *>();
        QVERIFY(!search->clearButton()->isVisible());
        // Each keystroke writes the search at once, so the two keys give "Ga".
        QTest::keyClicks(search->field(), u"Ga"_s);
        QCOMPARE(view.state()->params().search, u"Ga"_s);
        QVERIFY(search->clearButton()->isVisible());
        // The clear button empties the search and hides itself again.
        click(search->clearButton());
        QCOMPARE(view.state()->params().search, QString());
        QVERIFY(!search->clearButton()->isVisible());
        QCOMPARE(search->field()->placeholderText(), u"Search memories & tags"_s);
    }

    // The stepper stays in 50…1500; the value survives leaving the page.
    void maxMemoriesStepper()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        {
            KnowledgeGalaxyView view(m_rig->env());
            view.show();
            auto *stepper = view.sidebar()->findChild<ui::ZELStepper *>();
            const auto buttons = stepper->findChildren<ui::ZELIconButton *>();
            // Defaults to 350. Three presses of the second button give 400, 450 and 500, so each
            // press moves 50.
            QCOMPARE(view.sidebar()->maxMemoriesValue()->text(), u"350"_s);
            for (int i = 0; i < 3; ++i)
                click(buttons.at(1));
            QCOMPARE(view.state()->params().maxNodes, 500);
            QCOMPARE(view.sidebar()->maxMemoriesValue()->text(), u"500"_s);
            // Waits until no load runs before the view is destroyed at the block's end.
            QTRY_VERIFY(!view.state()->loadingGraph());
        }
        pagetest::settle();
        {
            KnowledgeGalaxyView view(m_rig->env());
            // A new view reads 500 back from the shared store.
            QCOMPARE(view.sidebar()->maxMemoriesValue()->text(), u"500"_s);
            auto *stepper = view.sidebar()->findChild<ui::ZELStepper *>();
            const auto buttons = stepper->findChildren<ui::ZELIconButton *>();
            GraphParams params = view.state()->params();
            params.maxNodes = 1500;
            view.state()->setParams(params);
            // At 1500 the second button no longer raises the value; at 50 the first no longer
            // lowers it.
            click(buttons.at(1));
            QCOMPARE(view.state()->params().maxNodes, 1500);
            params.maxNodes = 50;
            view.state()->setParams(params);
            click(buttons.at(0));
            QCOMPARE(view.state()->params().maxNodes, 50);
        }
    }

    // Tab goes from control to control of the sidebar and the details panel, never onto their
    // scroll areas.
    void noContainerTakesTheKeyboard()
    {
        const GraphData data = realisticGraph();
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1280, 800);
        view.show();
        view.activateWindow();
        // Keyboard focus moves only in an active window, so the tab-stop walk needs one.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(!view.state()->loadingGraph());
        // Selecting a memory opens the details panel, so its scroll area is part of the check.
        view.state()->setSelection(memorySelection(data.memories.at(0)));
        pagetest::settle();
        QVERIFY(view.findChild<NodeDetailsPanel *>());
        const QStringList stops = test::containerTabStops(&view);
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"; "_s)));
    }

    // A path through names far past a label's cut is shown whole, wrapped and selectable.
    void longPathShownWhole()
    {
        GraphData data = realisticGraph();
        data.entities[0].name = pagetest::pastLabelLimit(); // Dana, who works on Onboarding
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 900);
        view.show();
        QTRY_VERIFY(!view.state()->loadingGraph());
        view.state()->setPathFrom(data.entities[0].id);
        // entities[2] is Onboarding, so the answer is the long name, an arrow, then Onboarding.
        view.state()->setPathTo(data.entities[2].id);
        click(view.sidebar()->findPathButton());
        const QString text = data.entities[0].name + u" \u2192 Onboarding"_s;
        ui::ReadingText *shown = nullptr;
        // The answer is found by its accessible name among the sidebar's reading texts.
        for (auto *reading : view.sidebar()->findChildren<ui::ReadingText *>())
            if (reading->accessibleName() == u"Path found"_s)
                shown = reading;
        QVERIFY(shown && shown->isVisibleTo(view.sidebar()));
        // The check waits until the text has settled before it compares what is shown.
        QTRY_VERIFY(shown->isSettled());
        const QString fault = pagetest::readingFault(shown, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The widget becomes at least as tall as its text needs at its width, so nothing is cut
        // off.
        QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    }

    // Pickers sorted by name behind an em dash; the button enabled for two different entities;
    // the answer as text.
    void pathFinder()
    {
        const GraphData data = realisticGraph();
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyView view(m_rig->env());
        view.resize(1100, 900);
        view.show();
        QTRY_VERIFY(!view.state()->loadingGraph());
        GraphSidebar *sidebar = view.sidebar();
        QComboBox *from = sidebar->fromPicker();
        QComboBox *to = sidebar->toPicker();
        QStringList entries;
        for (int i = 0; i < from->count(); ++i)
            entries.append(from->itemText(i));
        // The em dash entry comes first and stands for no choice; the names follow in alphabetical
        // order.
        QCOMPARE(entries,
                 (QStringList{u"\u2014"_s, u"Berlin"_s, u"Dana"_s, u"Lee"_s, u"Onboarding"_s, u"Release process"_s, u"Staging"_s}));
        QVERIFY(!sidebar->findPathButton()->isEnabled());
        QCOMPARE(sidebar->pathAnswerShown(), QString());

        // Emitting activated stands in for a user choosing a row. The same entity at both ends
        // keeps the button disabled.
        Q_EMIT from->activated(from->findText(u"Dana"_s));
        QVERIFY(!sidebar->findPathButton()->isEnabled());
        Q_EMIT to->activated(to->findText(u"Dana"_s));
        QVERIFY(!sidebar->findPathButton()->isEnabled());
        Q_EMIT to->activated(to->findText(u"Onboarding"_s));
        QVERIFY(sidebar->findPathButton()->isEnabled());
        click(sidebar->findPathButton());
        QCOMPARE(sidebar->pathAnswerShown(), u"Dana \u2192 Onboarding"_s);

        // The answer stays until the next press.
        Q_EMIT from->activated(from->findText(u"Lee"_s));
        Q_EMIT to->activated(to->findText(u"Berlin"_s));
        QCOMPARE(sidebar->pathAnswerShown(), u"Dana \u2192 Onboarding"_s);

        // An id whose entity is gone shows no entry, keeps its value and is still searched.
        view.state()->setPathTo(u"gone-entity-id"_s);
        // Set through the state directly; no picker entry matches the id, so nothing is selected.
        QCOMPARE(to->currentIndex(), -1);
        click(sidebar->findPathButton());
        // The gone id is still searched, and the empty result is shown as this sentence.
        QCOMPARE(sidebar->pathAnswerShown(), u"No path between those entities."_s);
        // Choosing the em dash row clears pathTo, which disables the button again.
        Q_EMIT to->activated(0);
        QCOMPARE(view.state()->pathTo(), QString());
        QVERIFY(!sidebar->findPathButton()->isEnabled());
    }

    // All legend labels start at one position; the four fixed dots keep their colours in dark.
    void legend()
    {
        pages::GraphLegend legend;
        legend.resize(220, 200);
        legend.show();
        QVERIFY(QTest::qWaitForWindowExposed(&legend));
        const auto labels = legend.findChildren<ui::ZelLabel *>();
        QStringList texts;
        QSet<int> starts;
        for (ui::ZelLabel *label : labels) {
            texts.append(label->text());
            // The LEGEND caption is left out; every other label must start at the same x.
            if (label->text() != u"LEGEND"_s)
                starts.insert(label->mapTo(&legend, QPoint(0, 0)).x());
        }
        QCOMPARE(texts,
                 (QStringList{u"LEGEND"_s, u"Memory"_s, u"Evergreen / important"_s, u"Entity"_s, u"Tag"_s, u"Hub \u00B7 relations"_s}));
        QCOMPARE(starts.size(), 1);
        // The first four entries give the same colour in dark and in light.
        for (int i = 0; i < 4; ++i) {
            const ui::ZelToken colour = pages::GraphLegend::entries().at(i).colour;
            QCOMPARE(colour.resolve(true), colour.resolve(false));
        }
        QCOMPARE(pages::GraphLegend::entries().at(0).colour.resolve(true), QColor(0xF2, 0xEC, 0xDD));
        const auto dots = legend.findChildren<pages::LegendDot *>();
        // Five dots for the five entries under the caption.
        QCOMPARE(dots.size(), 5);
        QCOMPARE(dots.at(0)->glowRadius(), 0.35 * 7);
    }

    // Leaving the page while its first load runs.
    void leavingDuringTheLoad()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::json("[]").after(300ms));
        auto *view = new KnowledgeGalaxyView(m_rig->env());
        view->show();
        // Both list requests are out, and entities is held for 300 ms, when the view is deleted.
        QVERIFY(m_rig->peer->waitForRequests(2));
        delete view;
        // 400 ms outlasts the 300 ms delay, so the late answer arrives after the view is gone.
        QTest::qWait(400);
        pagetest::settle();
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/graph-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        const GraphData data = realisticGraph();
        // Light first, then dark. Each pass sets the appearance override and, in dark, the
        // matching desktop palette.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            {
                // Memories fail after 300 ms, so the first picture catches the loading view and
                // the second the failure.
                m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("boom", 500).after(300ms));
                KnowledgeGalaxyView view(m_rig->env());
                darkDesktop(view, dark);
                view.resize(1280, 800);
                view.show();
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/graph-loading"_s + suffix));
                QTRY_COMPARE(view.shownArea(), view.failedView());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/graph-failed"_s + suffix));
            }
            {
                // Empty data leads to the empty view.
                serveGraph(*m_rig->peer, GraphData{});
                KnowledgeGalaxyView view(m_rig->env());
                darkDesktop(view, dark);
                view.resize(1280, 800);
                view.show();
                QTRY_COMPARE(view.shownArea(), view.emptyView());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/graph-empty"_s + suffix));
            }
            {
                serveGraph(*m_rig->peer, data);
                KnowledgeGalaxyView view(m_rig->env());
                darkDesktop(view, dark);
                view.resize(1280, 800);
                view.show();
                QVERIFY(graphReady(view));
                // Lee to Berlin, the same path the state test expects, plus a selected memory, so
                // the picture shows both the path answer and the details panel.
                view.state()->setPathFrom(data.entities.at(1).id);
                view.state()->setPathTo(data.entities.at(4).id);
                view.state()->findPath();
                view.state()->setSelection(memorySelection(data.memories.at(0)));
                QTest::qWait(300);
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/graph-page"_s + suffix));
                // The sidebar's end: path answer and legend.
                for (QWidget *up = view.sidebar(); up; up = up->parentWidget()) {
                    if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                        break;
                    }
                }
                pagetest::settle();
                // Saves only the leftmost 260 pixels of the page.
                QVERIFY(view.grab(QRect(0, 0, 260, 800)).save(folder + u"/graph-sidebar-end"_s + suffix));
            }
        }
    }

private:
    // Recreated in init and destroyed in cleanup for every test.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(TestGraphPageView)
#include "tst_graphpageview.moc"
