/*
 * Drives the lifecycle page's state object against a scripted HTTP peer and checks what it
 * reports: the text helpers, which states a memory may move to, the list load for each state, late
 * replies being dropped, failed loads and moves, the lifecycle pass, reloads when the engine comes
 * online, and deletion while requests are still in flight. Each test gets a fresh PageRig in init,
 * and cleanup settles before dropping it, so routes and recorded requests never carry from one
 * test to the next. A later route for the same method and target takes over from an earlier one,
 * which is how a test changes the engine's answer part-way through.
 */
#include "pages/PageFakes.h"
#include "pages/lifecycle/LifecycleFixtures.h"

#include "pages/lifecycle/LifecycleState.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace olvane;
using namespace olvane::lifecycletest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::LifecycleState;
using test::HttpResponse;
using Content = LifecycleState::Content;

namespace {

// Reduces memories to their ids in list order, so a comparison shows which memories are listed and
// in what order without comparing whole records.
QStringList idsOf(const QList<model::MemoryUnit> &memories)
{
    QStringList ids;
    for (const model::MemoryUnit &memory : memories)
        ids.append(memory.id);
    return ids;
}

// Counts every recorded request, whatever its method, whose target is byte for byte the list URL
// that listTarget builds for this state. A request with a different limit or query order would not
// be counted.
qsizetype listRequests(const test::HttpPeer &peer, const QString &state)
{
    qsizetype count = 0;
    for (const test::HttpRequest &request : peer.requests())
        count += request.target == listTarget(state) ? 1 : 0;
    return count;
}

} // namespace

class LifecycleStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Settling comes first, while the rig still exists, and the rig is reset only after that.
        pagetest::settle();
        m_rig.reset();
    }

    // Each row pairs a helper's output with its exact expected wording. passLine shows the first
    // three counts of the report and leaves the fourth (7 here) out. importanceText keeps two
    // decimals, so 0.125 becomes 0.13 and 1 becomes 1.00.
    void texts_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pass line") << pages::passLine({3, 1, 0, 7}) << u"Pass: +3 activated \u00b7 1 archived \u00b7 0 expired"_s;
        QTest::newRow("half") << pages::importanceText(0.5) << u"imp 0.50"_s;
        QTest::newRow("one") << pages::importanceText(1) << u"imp 1.00"_s;
        QTest::newRow("rounded") << pages::importanceText(0.125) << u"imp 0.13"_s;
        QTest::newRow("label") << pages::lifecycleLabel(u"archived"_s) << u"Archived"_s;
    }
    void texts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // A comma-decimal locale must not turn "imp 0.50" into "imp 0,50".
    void importanceIgnoresLocale()
    {
        // A default-constructed QLocale copies the current default, which makes it possible to
        // restore that default afterwards. The default is restored before QCOMPARE runs, so a
        // failing comparison, which returns early, cannot leave the German locale in place for the
        // tests that follow.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString shown = pages::importanceText(0.5);
        QLocale::setDefault(previous);
        QCOMPARE(shown, u"imp 0.50"_s);
    }

    // Targets always come in one fixed order: generated, activated, merged, archived, expired. The
    // memory's own state is left out of that list. A state outside the list, or one spelt with a
    // capital letter, matches nothing, so all five targets remain.
    void moveTargets_data()
    {
        QTest::addColumn<QString>("lifecycle");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("activated") << u"activated"_s
                                   << QStringList{u"generated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
        QTest::newRow("generated") << u"generated"_s
                                   << QStringList{u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
        QTest::newRow("unknown state") << u"pinned"_s
                                       << QStringList{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
        QTest::newRow("case matters") << u"Activated"_s
                                      << QStringList{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
    }
    void moveTargets()
    {
        QFETCH(QString, lifecycle);
        QFETCH(QStringList, targets);
        QCOMPARE(pages::moveTargets(lifecycle), targets);
    }

    // The list request per state, sent as the engine expects; an empty state names itself.
    void loadsTheSelectedState()
    {
        // A memory built from an id alone takes the fixture's defaults, including the lifecycle
        // "generated".
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g2"_s}});
        serveState(*m_rig->peer, u"archived"_s, {});
        LifecycleState state(m_rig->env());
        QCOMPARE(state.content(), Content::empty);
        // QCoro::waitFor runs the event loop until the reload task has finished, so the checks
        // below see its result.
        QCoro::waitFor(state.reload());
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/memories?limit=200&lifecycle=generated"));
        QCOMPARE(idsOf(state.memories()), (QStringList{u"g1"_s, u"g2"_s}));
        QCOMPARE(state.content(), Content::list);

        // setSelectedState starts the new load by itself and returns no task, so the test polls
        // loading() instead of awaiting anything.
        state.setSelectedState(u"archived"_s);
        // The old list stays until the reply arrives.
        QCOMPARE(idsOf(state.memories()), (QStringList{u"g1"_s, u"g2"_s}));
        QTRY_VERIFY(!state.loading());
        QCOMPARE(m_rig->peer->lastRequest().target, QByteArray("/v1/memories?limit=200&lifecycle=archived"));
        QVERIFY(state.memories().isEmpty());
        QCOMPARE(state.content(), Content::empty);
        QCOMPARE(state.emptyTitle(), u"No memories in 'archived'."_s);
    }

    // A slow reply for the state left behind must not land under the new one.
    void lateReplyForPreviousStateIsDropped()
    {
        // The generated list is answered after 400 ms, while the archived list is answered at
        // once, so the stale reply arrives after the fresh one. The 600 ms wait further down
        // outlasts that delay.
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}}, 400ms);
        serveState(*m_rig->peer, u"archived"_s, {{u"a1"_s, u"archived"_s}});
        LifecycleState state(m_rig->env());
        state.reload();
        // Waiting for the first request makes sure the generated load is really in flight before
        // the selection changes. The task returned by reload() is not kept.
        QVERIFY(m_rig->peer->waitForRequests(1));
        state.setSelectedState(u"archived"_s);
        QTRY_COMPARE(idsOf(state.memories()), QStringList{u"a1"_s});
        QVERIFY(!state.loading());
        QTest::qWait(600); // the generated reply has arrived by now
        QCOMPARE(idsOf(state.memories()), QStringList{u"a1"_s});
        QVERIFY(!state.loading());
    }

    // Failures: with nothing listed the page shows the error; over a list it stays silent and
    // keeps the list until a load succeeds.
    void failedLoads()
    {
        // Failures read as "HTTP <status>: <body>", here "HTTP 503: engine down".
        m_rig->peer->route("GET", listTarget(u"generated"_s), HttpResponse::text("engine down", 503));
        LifecycleState state(m_rig->env());
        QCoro::waitFor(state.reload());
        QCOMPARE(state.content(), Content::error);
        QCOMPARE(state.loadError(), std::optional<QString>(u"HTTP 503: engine down"_s));

        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        QCoro::waitFor(state.reload());
        QCOMPARE(state.content(), Content::list);
        QVERIFY(!state.loadError());

        // The same failure again, but now over a list that loaded: content stays list and the
        // memories stay, yet loadError is still set.
        m_rig->peer->route("GET", listTarget(u"generated"_s), HttpResponse::text("engine down", 503));
        QCoro::waitFor(state.reload());
        QCOMPARE(state.content(), Content::list);
        QCOMPARE(idsOf(state.memories()), QStringList{u"g1"_s});
        QVERIFY(state.loadError().has_value());
    }

    // A move reloads the list; a refusal is shown and kept until the next move starts.
    void moves()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}, {u"g2"_s}});
        LifecycleState state(m_rig->env());
        QCoro::waitFor(state.reload());
        // The first memory is copied here because a successful move reloads the list and replaces
        // it.
        const model::MemoryUnit first = state.memories().first();

        m_rig->peer->route("POST", "/v1/memories/g1/transition", HttpResponse::text("not allowed", 409));
        QCoro::waitFor(state.transition(first, u"expired"_s));
        QCOMPARE(state.transitionError(), std::optional<QString>(u"HTTP 409: not allowed"_s));
        QCOMPARE(listRequests(*m_rig->peer, u"generated"_s), 1); // no reload after a refusal

        m_rig->peer->route("POST", "/v1/memories/g1/transition", HttpResponse::json("{}"));
        // After the successful move, the reload is answered with g2 alone. Seeing only g2
        // afterwards proves the list was fetched again.
        serveState(*m_rig->peer, u"generated"_s, {{u"g2"_s}});
        QCoro::waitFor(state.transition(first, u"activated"_s));
        QVERIFY(!state.transitionError());
        const test::HttpRequest moved = m_rig->peer->requests("POST", "/v1/memories/g1/transition").last();
        // The move's body holds the target state and nothing else.
        QCOMPARE(QJsonDocument::fromJson(moved.body).object(), (QJsonObject{{u"to"_s, u"activated"_s}}));
        QCOMPARE(idsOf(state.memories()), QStringList{u"g2"_s});
    }

    void lifecyclePass()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        LifecycleState state(m_rig->env());
        QCoro::waitFor(state.reload());

        // A failed pass throws ApiError out of its task. It leaves no report and starts no reload,
        // so there is still exactly one list request.
        m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::text("busy", 500));
        QVERIFY_THROWS_EXCEPTION(api::ApiError, test::waitForTask(state.runLifecyclePass()));
        QVERIFY(!state.lastReport());
        QCOMPARE(listRequests(*m_rig->peer, u"generated"_s), 1);

        m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::json(lifecycleReportJson(3, 1, 0, 2)));
        serveState(*m_rig->peer, u"generated"_s, {});
        test::waitForTask(state.runLifecyclePass());
        // The pass is posted with an empty body.
        QVERIFY(m_rig->peer->requests("POST", "/v1/lifecycle/apply").last().body.isEmpty());
        QVERIFY(state.lastReport().has_value());
        QCOMPARE(pages::passLine(*state.lastReport()), u"Pass: +3 activated \u00b7 1 archived \u00b7 0 expired"_s);
        // The reload ran to its end before the action returned.
        QCOMPARE(listRequests(*m_rig->peer, u"generated"_s), 2);
        // Content is empty because the reload after the pass answered with an empty list.
        QCOMPARE(state.content(), Content::empty);
    }

    // One reload per new online generation, none for a repeated one.
    void reloadsOncePerOnlineGeneration()
    {
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}});
        LifecycleState state(m_rig->env());
        // shown() starts the first load.
        state.shown();
        QTRY_COMPARE(listRequests(*m_rig->peer, u"generated"_s), 1);
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(listRequests(*m_rig->peer, u"generated"_s), 2);
        // Across shown(), two comeOnline calls and one repeatGeneration, exactly three reloads
        // start. The 100 ms wait gives any extra reload time to appear before the count is checked
        // a second time.
        m_rig->monitor->repeatGeneration();
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(listRequests(*m_rig->peer, u"generated"_s), 3);
        QTest::qWait(100);
        QCOMPARE(listRequests(*m_rig->peer, u"generated"_s), 3);
        QCOMPARE(state.reloadsStarted(), 3);
    }

    // Leaving the page while a load, a move and a pass are in flight ends them without touching
    // the state (run under AddressSanitizer).
    void leavingMidLoadIsClean()
    {
        // All three replies are delayed by 300 ms, so each request is still in flight when the
        // state is deleted. The 500 ms wait then lets the replies arrive after the deletion. The
        // test has no comparison of its own; it passes as long as nothing crashes or trips
        // AddressSanitizer.
        serveState(*m_rig->peer, u"generated"_s, {{u"g1"_s}}, 300ms);
        m_rig->peer->route("POST", "/v1/memories/g1/transition", HttpResponse::json("{}").after(300ms));
        m_rig->peer->route("POST", "/v1/lifecycle/apply", HttpResponse::json(lifecycleReportJson(1, 0, 0)).after(300ms));
        auto *state = new LifecycleState(m_rig->env());
        state->reload();
        // A MemoryUnit carrying only an id is enough to address the transition URL.
        model::MemoryUnit memory;
        memory.id = u"g1"_s;
        state->transition(memory, u"archived"_s);
        // The pass task is kept in a variable, so it outlives the state it was started on.
        auto pass = state->runLifecyclePass();
        QVERIFY(m_rig->peer->waitForRequests(3));
        delete state;
        QTest::qWait(500);
        pagetest::settle();
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(LifecycleStateTest)
#include "tst_lifecyclestate.moc"
