/*
 * Tests GatewayState and the TurnFormat helpers without a GUI. A TurnEngine answers the peer's
 * turn requests from its all list, optionally after a delay, and offsetsAsked reads back the
 * offsets that were requested. A ManualClock scheduler replaces real time, so toast timers move
 * only when the test advances the clock. The cases cover date, cost and text formatting, paging in
 * steps of 50, which result wins when reload and loadMore overlap, failures that keep the existing
 * list, and ratings that change the list only once the engine accepts them.
 */
#include "pages/ManualClock.h"
#include "pages/operations/GatewayFixtures.h"
#include "pages/operations/GatewayState.h"
#include "pages/operations/GatewayTurnFormat.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QtTest>

#include <ctime>

using namespace olvane;
using namespace olvane::gatewaytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::GatewayState;
using pagetest::PageRig;
using test::HttpResponse;

namespace {

// Turn ids in list order, for checks on order and duplicates.
QStringList idsOf(const GatewayState::Turns &turns)
{
    QStringList ids;
    for (const auto &t : turns)
        ids.append(t.turnId);
    return ids;
}

} // namespace

class GatewayStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The row's time is in the user's zone and language; fix both.
        qputenv("TZ", "UTC");
        // tzset makes the C library read TZ again after qputenv, so local time is UTC for every
        // row.
        tzset();
        // US English gives month names such as "Dec" and the "Dec 12, 11:50" layout.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Accepted inputs carry whole seconds and a zone; each is shown in local time, here UTC. For
    // example 14:07:09+02:00 becomes 12:07, and 23:30-05:00 becomes 04:30 on the next day, Mar 6.
    void shortDate_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc") << u"2026-12-12T11:50:00Z"_s << u"Dec 12, 11:50"_s;
        QTest::newRow("east offset") << u"2026-03-05T14:07:09+02:00"_s << u"Mar 5, 12:07"_s;
        QTest::newRow("west offset crosses midnight") << u"2026-03-05T23:30:00-05:00"_s << u"Mar 6, 04:30"_s;
        // Every row from here on expects an empty string: the input is either in another form or
        // names no real day.
        QTest::newRow("fractional seconds") << u"2026-12-12T11:50:00.123Z"_s << QString();
        QTest::newRow("no zone") << u"2026-12-12T11:50:00"_s << QString();
        QTest::newRow("no seconds") << u"2026-12-12T11:50Z"_s << QString();
        QTest::newRow("date only") << u"2026-12-12"_s << QString();
        QTest::newRow("space for T") << u"2026-12-12 11:50:00Z"_s << QString();
        QTest::newRow("no such day") << u"2026-02-30T10:00:00Z"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void shortDate()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, shown);
        QCOMPARE(pages::TurnFormat::shortDate(createdAt), shown);
    }

    void costsAndCuts()
    {
        using namespace pages::TurnFormat;
        // A zero cost shows nothing, neither in the row nor in the detail.
        QCOMPARE(rowCost(0), QString());
        QCOMPARE(detailCost(0), QString());
        // The row rounds to four decimals (0.00042 gives $0.0004, 12.5 gives $12.5000); the detail
        // keeps the full value.
        QCOMPARE(rowCost(0.00042), u"$0.0004"_s);
        QCOMPARE(detailCost(0.00042), u"Est. cost: $0.00042"_s);
        QCOMPARE(rowCost(12.5), u"$12.5000"_s);
        // Cut by user-perceived character: a flag is one of the 80.
        const QString message = QString(79, u'a') + u"🇩🇪tail"_s;
        // The 79 letters plus the flag make 80 characters, although the flag takes several UTF-16
        // units; the flag is kept whole and "tail" is dropped.
        QCOMPARE(rowMessage(message), QString(79, u'a') + u"🇩🇪"_s);
        // Each control character becomes one space, so "\r\n" turns into two spaces and the tab
        // into one.
        QCOMPARE(rowMessage(u"first line\r\nsecond\tline"_s), u"first line  second line"_s);
        // Model names are cut to 24 characters: the kept text ends at the "p" of "past".
        QCOMPARE(rowModel(u"a-model-name-that-runs-past-24"_s), u"a-model-name-that-runs-p"_s);
    }

    // Exactly 50 shows "Load more"; the next, empty page appends nothing and hides it.
    void pagingByFifty()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(50);
        GatewayState state(rig.env());
        test::waitForTask(state.reload());
        QCOMPARE(state.turns().size(), 50);
        // A full page of 50 means there may be more, so "Load more" is offered.
        QVERIFY(state.canLoadMore());
        QVERIFY(!state.loadError());

        test::waitForTask(state.loadMore());
        QCOMPARE(state.turns().size(), 50);
        QVERIFY(!state.canLoadMore());
        QVERIFY(!state.loadingMore());
        QCOMPARE(offsetsAsked(*rig.peer), (QList<qint64>{0, 50}));
        const auto last = rig.peer->requests("GET", "/v1/proxy/turns").last();
        // The next page asks for the 50 rows after the first 50.
        QCOMPARE(last.target, QByteArray("/v1/proxy/turns?limit=50&offset=50"));

        // 1 to 49 turns: no "Load more".
        engine.all = numberedTurns(49);
        test::waitForTask(state.reload());
        QCOMPARE(state.turns().size(), 49);
        QVERIFY(!state.canLoadMore());
    }

    // The engine holds 70 turns: 50 on the first page and 20 on the second, so a short second page
    // ends the paging.
    void twoLoadMoresAtOnceSendOneRequest()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(70);
        GatewayState state(rig.env());
        test::waitForTask(state.reload());
        // A 150 ms delay keeps the first loadMore in flight while the second is asked for.
        engine.delay = 150ms;
        auto first = state.loadMore();
        QVERIFY(state.loadingMore());
        // The second call completes without sending a request of its own.
        test::waitForTask(state.loadMore());
        test::waitForTask(std::move(first));
        QCOMPARE(offsetsAsked(*rig.peer), (QList<qint64>{0, 50}));
        QCOMPARE(state.turns().size(), 70);
        QVERIFY(!state.canLoadMore());
    }

    // A next page asked for before a reload that ends first would be counted from the old list's
    // end: it is dropped, and the list is what the reload found.
    void nextPageOverlappedByReloadIsDropped()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        // The first page is t0 to t49, and the delayed next page is asked for at offset 50.
        engine.all = numberedTurns(80);
        GatewayState state(rig.env());
        test::waitForTask(state.reload());

        engine.delay = 300ms;
        auto more = state.loadMore();
        QVERIFY(rig.peer->waitForRequests(2));
        // Five new turns arrive at the top before the reload.
        engine.all = numberedTurns(5, u"new"_s) + engine.all;
        engine.delay = 0ms;
        // The reload sees new0 to new4 followed by t0 to t44; the older next page finishes later
        // and is dropped.
        test::waitForTask(state.reload());
        QCOMPARE(state.turns().size(), 50);
        test::waitForTask(std::move(more));

        const QStringList ids = idsOf(state.turns());
        QCOMPARE(ids.size(), 50);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 50);
        QCOMPARE(ids.first(), u"new0"_s);
        QCOMPARE(ids.last(), u"t44"_s);
        QVERIFY(state.canLoadMore());
        QVERIFY(!state.loadingMore());

        // The next page continues the new list without a gap.
        test::waitForTask(state.loadMore());
        // Offset 50 of the new list of 85 is t45, so the list grows to 85 with no gap or repeat.
        QCOMPARE(state.turns().at(50).turnId, u"t45"_s);
        QCOMPARE(state.turns().size(), 85);
    }

    // A reload that ends after a next page replaces everything, the appended page included.
    void reloadEndingLastReplacesAppendedPage()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(60);
        GatewayState state(rig.env());
        test::waitForTask(state.reload());
        engine.delay = 300ms;
        // The reload is delayed 300 ms while a quick next page appends rows 50 to 59.
        auto reload = state.reload();
        QVERIFY(rig.peer->waitForRequests(2));
        engine.delay = 0ms;
        test::waitForTask(state.loadMore());
        QCOMPARE(state.turns().size(), 60);
        test::waitForTask(std::move(reload));
        // The reload lands last and replaces all 60 rows with the first page of 50.
        QCOMPARE(state.turns().size(), 50);
        QVERIFY(state.canLoadMore());
    }

    void failedLoadsKeepTheList()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(50);
        pagetest::ManualClock clock;
        // The manual clock keeps the toast from clearing by itself before it is checked.
        GatewayState state(rig.env(), clock.scheduler());
        test::waitForTask(state.reload());
        state.select(state.turns().at(3));

        rig.peer->route("GET", "/v1/proxy/turns", HttpResponse::text("engine busy", 503));
        test::waitForTask(state.reload());
        QCOMPARE(state.loadError(), std::optional<QString>(u"HTTP 503: engine busy"_s));
        QCOMPARE(state.turns().size(), 50);
        QVERIFY(state.canLoadMore());
        // A failed reload leaves no first-page spinner and keeps both the list and the selection.
        QVERIFY(!state.loadingFirstPage());
        QCOMPARE(state.selected()->turnId, u"t3"_s);

        // A next page that fails shows in the toast and leaves "Load more".
        test::waitForTask(state.loadMore());
        // A failed next page goes to the toast, feedbackError, not to loadError.
        QCOMPARE(state.feedbackError(), std::optional<QString>(u"HTTP 503: engine busy"_s));
        QCOMPARE(state.turns().size(), 50);
        QVERIFY(state.canLoadMore());

        // One turn missing a required member fails its whole page.
        QJsonObject broken = turn(u"x"_s, u"broken"_s);
        broken.remove(u"model"_s);
        rig.peer->route(
            "GET", "/v1/proxy/turns",
            HttpResponse::json(QJsonDocument(QJsonObject{{u"turns"_s, QJsonArray{turn(u"ok"_s, u"fine"_s), broken}}}).toJson()));
        test::waitForTask(state.reload());
        // The bad page changes nothing in the list, and the reload reports an error.
        QCOMPARE(state.turns().size(), 50);
        QVERIFY(state.loadError());
    }

    // The toast shows 3 s; each message starts its own timer and the first clears the second.
    void toastTimers()
    {
        PageRig rig;
        pagetest::ManualClock clock;
        GatewayState state(rig.env(), clock.scheduler());
        // Each message starts its own 3 s timer. Trace: "first" is flashed at 0 ms and "second" at
        // 1000 ms; at 3000 ms the first timer clears "second". "third" is flashed at 3000 ms and
        // is cleared at 4000 ms by the timer that "second" started.
        state.flashFeedbackError(u"first"_s);
        clock.advance(1000ms);
        state.flashFeedbackError(u"second"_s);
        clock.advance(1999ms);
        QCOMPARE(state.feedbackError(), std::optional<QString>(u"second"_s));
        clock.advance(1ms);
        QVERIFY(!state.feedbackError());
        state.flashFeedbackError(u"third"_s);
        clock.advance(1000ms);
        QVERIFY(!state.feedbackError());
    }

    void ratingUpdatesAfterTheEngineAccepts()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        // The second turn's id holds a slash and the turn carries a correction.
        engine.all = {turn(u"a"_s, u"first"_s), turn(u"b/1"_s, u"second"_s, std::nullopt, u"Say it shorter."_s)};
        pagetest::ManualClock clock;
        GatewayState state(rig.env(), clock.scheduler());
        test::waitForTask(state.reload());
        state.select(state.turns().at(1));
        const auto before = *state.selected();

        // The slash is percent-encoded in the path, giving "b%2F1".
        rig.peer->route("POST", "/v1/proxy/turns/b%2F1/feedback", HttpResponse::json("{}").after(100ms));
        auto rating = state.submitFeedback(u"b/1"_s, 1);
        QCOMPARE(state.ratingInFlight(), std::optional<QString>(u"b/1"_s));
        // While the rating is in flight the listed turn keeps its old, unset rating.
        QVERIFY(!state.turns().at(1).rating);
        test::waitForTask(std::move(rating));

        const auto sent = rig.peer->requests("POST", "/v1/proxy/turns/b%2F1/feedback");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{u"rating"_s, 1}}));
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!state.ratingInFlight());
        auto expected = before;
        expected.rating = 1;
        // Only the rating changes: the listed turn and the selected copy both equal the old record
        // with rating 1, correction included.
        QCOMPARE(state.turns().at(1), expected);
        QCOMPARE(*state.selected(), expected);
        QCOMPARE(state.turns().at(1).correction, std::optional<QString>(u"Say it shorter."_s));
        QVERIFY(!state.turns().at(0).rating);

        // Refused: the toast shows the wording, the rating stays, the buttons come back.
        rig.peer->route("POST", "/v1/proxy/turns/b%2F1/feedback", HttpResponse::text("no such turn", 404));
        test::waitForTask(state.submitFeedback(u"b/1"_s, -1));
        QCOMPARE(state.feedbackError(), std::optional<QString>(u"HTTP 404: no such turn"_s));
        // The refused -1 leaves the accepted rating of 1 in place.
        QCOMPARE(state.turns().at(1).rating, std::optional<qint64>(1));
        QVERIFY(!state.ratingInFlight());
        clock.advance(3000ms);
        QVERIFY(!state.feedbackError());
    }

    // After a reload the selected copy may differ from the listed record; a rating accepted for
    // the turn makes the copy the listed record again. A turn no longer listed changes nothing.
    void ratingFollowsTheListedRecord()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = {turn(u"a"_s, u"first"_s)};
        GatewayState state(rig.env());
        test::waitForTask(state.reload());
        state.select(state.turns().at(0));
        engine.all = {turn(u"a"_s, u"first"_s, 1)};
        test::waitForTask(state.reload());
        // The selection still holds the copy taken before the reload, which lacks the new rating.
        QVERIFY(*state.selected() != state.turns().at(0));

        // Any request without a route is answered with an empty JSON object, so the rating is
        // accepted.
        rig.peer->setFallback([](const test::HttpRequest &) { return HttpResponse::json("{}"); });
        test::waitForTask(state.submitFeedback(u"a"_s, -1));
        QCOMPARE(*state.selected(), state.turns().at(0));
        QCOMPARE(state.selected()->rating, std::optional<qint64>(-1));

        // With the turn gone from the list, a later rating leaves the selected copy unchanged and
        // clears the in-flight state.
        engine.all = {};
        test::waitForTask(state.reload());
        test::waitForTask(state.submitFeedback(u"a"_s, 1));
        QCOMPARE(state.selected()->rating, std::optional<qint64>(-1));
        QVERIFY(!state.ratingInFlight());
    }

    void reloadsWhenTheEngineComesBack()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(60);
        GatewayState state(rig.env());
        // shown() starts the first load; nothing before it does.
        state.shown();
        QTRY_COMPARE(state.turns().size(), 50);
        test::waitForTask(state.loadMore());
        QCOMPARE(state.turns().size(), 60);
        state.select(state.turns().at(55));
        // Coming back online reloads only the first page, the third offset requested overall,
        // which cuts the list from 60 back to 50.
        rig.monitor->comeOnline();
        QTRY_COMPARE(offsetsAsked(*rig.peer).size(), 3);
        QTRY_COMPARE(state.turns().size(), 50);
        // The selection survives although t55 is no longer listed.
        QCOMPARE(state.selected()->turnId, u"t55"_s);
    }
};

QTEST_GUILESS_MAIN(GatewayStateTest)
#include "tst_gatewaystate.moc"
