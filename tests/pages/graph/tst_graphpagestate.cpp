/*
 * Exercises the graph page's state object against a fake HTTP peer. Each test serves fixture data
 * through serveGraph, builds a KnowledgeGalaxyState on the rig's environment and drives reload to
 * completion. It then checks the phase, revision, loaded lists, error text and the request targets
 * the peer recorded. init puts default params into the process-wide GraphParamsStore and makes a
 * fresh PageRig before every test, so settings written by one test cannot reach the next. Tests
 * that destroy a state mid-load wait past the delayed answers, so those answers arrive after the
 * state is gone.
 */
#include "GraphPageFixtures.h"
#include "pages/PageFakes.h"
#include "pages/graph/KnowledgeGalaxyState.h"

#include <QtTest>

using namespace olvane;
using namespace olvane::graphtest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::GraphParams;
using pages::GraphParamsStore;
using pages::KnowledgeGalaxyState;
using Phase = KnowledgeGalaxyState::Phase;
using test::HttpResponse;

namespace {

// Memories come from realisticGraph, but the entities are replaced by count generated ones, e0 to
// e(count-1). r2 names e40, so with 35 entities one end of it is outside the loaded set;
// requestTargets still expects both relations back.
GraphData manyEntities(int count)
{
    GraphData data = realisticGraph();
    data.entities.clear();
    for (int i = 0; i < count; ++i)
        data.entities.append(entity(u"e%1"_s.arg(i), u"Entity %1"_s.arg(i)));
    data.relations = {relation(u"r1"_s, u"e0"_s, u"e1"_s), relation(u"r2"_s, u"e1"_s, u"e40"_s)};
    return data;
}

// Blocks on the reload coroutine, then lets pagetest::settle run so every assertion sees what the
// finished load left behind.
void loadOnce(KnowledgeGalaxyState &state)
{
    QCoro::waitFor(state.reload());
    pagetest::settle();
}

} // namespace

class TestGraphPageState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Reset before the state is built, because a new state starts from the store's params (see
        // paramsLiveInTheStore).
        GraphParamsStore::shared().setParams(GraphParams{});
        m_rig = std::make_unique<pagetest::PageRig>();
    }
    void cleanup()
    {
        // Settles while the peer and environment still exist, then destroys them.
        pagetest::settle();
        m_rig.reset();
    }

    // Memories and entities together, then the neighbourhoods of the first 30 entities in order.
    void requestTargets()
    {
        // 35 entities is more than the 30 neighbourhoods the state asks for, so e30 to e34 never
        // get a request.
        serveGraph(*m_rig->peer, manyEntities(35));
        KnowledgeGalaxyState state(m_rig->env());
        QVERIFY(state.loadingGraph()); // before the first load
        QCOMPARE(state.phase(), Phase::loading);
        loadOnce(state);

        QList<QByteArray> targets;
        for (const auto &request : m_rig->peer->requests())
            targets.append(request.target);
        // 32 = the memories and entities lists plus 30 neighbourhood requests.
        QCOMPARE(targets.size(), 32);
        // The first two go out at once; which arrives first is the network's choice.
        QCOMPARE((QSet<QByteArray>{targets.at(0), targets.at(1)}),
                 (QSet<QByteArray>{"/v1/memories?limit=1500&recent=true", "/v1/entities?limit=500"}));
        // Targets 2 to 31 follow entity order, e0 to e29, each at depth=1.
        for (int i = 0; i < 30; ++i)
            QCOMPARE(targets.at(i + 2), u"/v1/graph/e%1?depth=1"_s.arg(i).toUtf8());

        QCOMPARE(state.phase(), Phase::graph);
        // The revision counts loads whose results were written; one load gives 1.
        QCOMPARE(state.revision(), 1);
        QCOMPARE(state.entities().size(), 35);
        QCOMPARE(state.memories().size(), realisticGraph().memories.size());
        QCOMPARE(state.relations().size(), 2);
        QVERIFY(!state.error());
    }

    // A failed memories request shows its own description; the earlier data stays, and the
    // entities answer of the failed load is dropped.
    void memoriesFailureKeepsEarlierData()
    {
        const GraphData data = realisticGraph();
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyState state(m_rig->env());
        loadOnce(state);
        QCOMPARE(state.revision(), 1);

        // The memories list fails at once with 500, while the entities list answers empty only
        // after 300 ms, so it arrives after the load has already failed.
        m_rig->peer->route("GET", "/v1/memories", HttpResponse::text("boom", 500));
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::json("[]").after(300ms));
        loadOnce(state);
        // The error joins the status and the body, giving "HTTP 500: boom".
        QCOMPARE(state.error(), std::optional<QString>(u"HTTP 500: boom"_s));
        QCOMPARE(state.phase(), Phase::failed);
        // 450 ms outlasts the 300 ms entities answer. Had that empty answer been written, the
        // entity list would now be empty and the revision would be 2.
        QTest::qWait(450);
        QCOMPARE(state.entities(), data.entities);
        QCOMPARE(state.relations().size(), data.relations.size());
        QCOMPARE(state.memories().size(), data.memories.size());
        QCOMPARE(state.revision(), 1);

        // The next load clears the failure.
        serveGraph(*m_rig->peer, data);
        loadOnce(state);
        QVERIFY(!state.error());
        QCOMPARE(state.phase(), Phase::graph);
        // Only this successful load bumps the revision, from 1 to 2.
        QCOMPARE(state.revision(), 2);
    }

    // Entities failing: the memories show, no entities, no relations asked for, nothing reported.
    void entitiesFailureIsSilent()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        // This route replaces the entities answer that serveGraph set up, so only that request
        // fails, with 503.
        m_rig->peer->route("GET", "/v1/entities", HttpResponse::text("down", 503));
        KnowledgeGalaxyState state(m_rig->env());
        loadOnce(state);
        QVERIFY(!state.error());
        QCOMPARE(state.phase(), Phase::graph);
        QVERIFY(state.entities().isEmpty());
        QVERIFY(state.relations().isEmpty());
        QCOMPARE(state.revision(), 1);
        // 2 = memories + entities; with no entities there is no /v1/graph request.
        QCOMPARE(m_rig->peer->requestCount(), 2); // no neighbourhood asked for
    }

    void phases_data()
    {
        QTest::addColumn<int>("memories");
        QTest::addColumn<int>("entities");
        QTest::addColumn<int>("phase");
        // Phase::empty needs both lists empty; either one alone gives Phase::graph.
        QTest::newRow("nothing") << 0 << 0 << int(Phase::empty);
        QTest::newRow("only entities") << 0 << 3 << int(Phase::graph);
        QTest::newRow("only memories") << 2 << 0 << int(Phase::graph);
    }
    void phases()
    {
        QFETCH(int, memories);
        QFETCH(int, entities);
        QFETCH(int, phase);
        GraphData data = realisticGraph();
        // mid(0, n) keeps the first n fixture items.
        data.memories = data.memories.mid(0, memories);
        data.entities = data.entities.mid(0, entities);
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyState state(m_rig->env());
        loadOnce(state);
        QCOMPARE(int(state.phase()), phase);
    }

    // Settings go to the store on every change, and a new page starts from them.
    void paramsLiveInTheStore()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        GraphParams changed;
        {
            KnowledgeGalaxyState state(m_rig->env());
            loadOnce(state);
            changed = state.params();
            changed.maxNodes = 500;
            changed.spaceFilter = u"org"_s;
            changed.relationFilter = u"uses"_s;
            // setParams writes through to the shared store at once, not when the state is
            // destroyed.
            state.setParams(changed);
            QCOMPARE(GraphParamsStore::shared().params(), changed);
            QCOMPARE(state.filteredMemories().size(), 2); // the two org memories
            // Only one fixture relation survives the filters set above.
            QCOMPARE(state.filteredRelations().size(), 1);
            // The options still list all five loaded relation types in alphabetical order,
            // although relationFilter is "uses", so they do not follow the filter.
            QCOMPARE(state.relationTypeOptions(), (QStringList{u"depends_on"_s, u"lives_in"_s, u"part_of"_s, u"uses"_s, u"works_on"_s}));
        }
        // Built after the first state was destroyed at the block's end, so its params can only
        // have come from the store.
        KnowledgeGalaxyState next(m_rig->env());
        QCOMPARE(next.params(), changed);
        QCOMPARE(next.params().maxNodes, 500);
    }

    // The path finder searches every loaded relation, whatever hides them from the graph, and
    // its answer stays until the next search.
    void pathFinderUsesAllRelations()
    {
        const GraphData data = realisticGraph();
        serveGraph(*m_rig->peer, data);
        KnowledgeGalaxyState state(m_rig->env());
        loadOnce(state);
        GraphParams hidden = state.params();
        // Both settings hide relations from the graph. The expected path runs through relations
        // that are not lives_in, so it shows that the search ignores them.
        hidden.relationFilter = u"lives_in"_s;
        hidden.showRelations = false;
        state.setParams(hidden);

        QVERIFY(!state.pathResult());
        // canFindPath needs both ends set and different; the next three checks walk through each
        // missing condition.
        QVERIFY(!state.canFindPath());
        state.setPathFrom(data.entities.at(1).id); // Lee
        QVERIFY(!state.canFindPath());
        state.setPathTo(data.entities.at(1).id);
        QVERIFY(!state.canFindPath());           // the same entity twice
        state.setPathTo(data.entities.at(4).id); // Berlin
        QVERIFY(state.canFindPath());
        state.findPath();
        // Six names from Lee to Berlin, so the path found has five hops.
        QCOMPARE(state.pathResult(),
                 std::optional<QStringList>({u"Lee"_s, u"Staging"_s, u"Release process"_s, u"Onboarding"_s, u"Dana"_s, u"Berlin"_s}));

        // Changing an end does not clear the last result.
        state.setPathTo(u"not-loaded-any-more"_s);
        QCOMPARE(state.pathResult()->size(), 6); // kept until the button is pressed again
        // A reload keeps pathTo even though no loaded entity has that id.
        loadOnce(state);
        QCOMPARE(state.pathTo(), u"not-loaded-any-more"_s);
        state.findPath();
        // An empty list, not nullopt: the search ran and found no path.
        QCOMPARE(state.pathResult(), std::optional<QStringList>(QStringList{}));
    }

    // The page going away while a request is out: nothing written, nothing left behind (ASan).
    void leavingDuringALoad_data()
    {
        QTest::addColumn<QByteArray>("slowPath");
        QTest::newRow("memories") << QByteArray("/v1/memories");
        QTest::newRow("entities") << QByteArray("/v1/entities");
        QTest::newRow("relations") << QByteArray("/v1/graph");
    }
    void leavingDuringALoad()
    {
        QFETCH(QByteArray, slowPath);
        serveGraph(*m_rig->peer, realisticGraph());
        // Neighbourhood targets differ per entity, so they are delayed through the peer's fallback
        // rather than through one route.
        if (slowPath == "/v1/graph")
            m_rig->peer->setFallback(neighbourhoods(realisticGraph().relations, 400ms));
        else
            m_rig->peer->route("GET", slowPath, HttpResponse::json("[]").after(400ms));
        // On the heap so it can be deleted at a chosen moment while a request is still out.
        auto *state = new KnowledgeGalaxyState(m_rig->env());
        state->reload();
        // Memories and entities go out together, so 2 requests suffice for those rows. A third
        // request can only be a neighbourhood, which follows the two lists.
        QVERIFY(m_rig->peer->waitForRequests(slowPath == "/v1/graph" ? 3 : 2));
        delete state;
        // 500 ms outlasts the 400 ms delay, so the slow answer comes back after the state was
        // deleted.
        QTest::qWait(500);
        pagetest::settle();
    }

    // Two loads at once: each writes when it arrives; loading ends with them.
    void overlappingLoads()
    {
        serveGraph(*m_rig->peer, realisticGraph());
        KnowledgeGalaxyState state(m_rig->env());
        auto first = state.reload();
        // Both loads start before either is awaited.
        auto second = state.reload();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QVERIFY(!state.loadingGraph());
        // Each load writes when it finishes, so two overlapping loads give revision 2.
        QCOMPARE(state.revision(), 2);
    }

private:
    // Recreated in init and destroyed in cleanup for every test.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(TestGraphPageState)
#include "tst_graphpagestate.moc"
