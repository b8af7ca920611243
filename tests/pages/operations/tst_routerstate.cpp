/*
 * Tests RouterState, which posts a query to the router intent endpoint and fills a
 * RouterResultModel with the string pairs of the answer. The run helper awaits runTest() inside a
 * coroutine that turns a thrown ApiError into its description, as the button's alert does. Each
 * test can therefore check both the returned alert and the error line the state keeps. The cases
 * cover blank queries, row order, failed answers, and a new run started while a result is shown.
 */
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include "pages/operations/RouterState.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::RouterResultModel;
using pages::RouterState;
using pagetest::PageRig;
using test::HttpResponse;

namespace {

// Lists the keys in model row order.
QStringList keys(const RouterState &state)
{
    QStringList list;
    for (const auto &entry : state.result()->entries())
        list.append(entry.first);
    return list;
}

// What the button's alert would show, caught inside a coroutine as the button does.
QCoro::Task<std::optional<QString>> alertOf(RouterState &state)
{
    // runTest() throws ApiError on failure; the catch turns it into the alert text, and a run
    // without an error yields nullopt.
    try {
        co_await state.runTest();
    } catch (const api::ApiError &error) {
        co_return error.description();
    }
    co_return std::nullopt;
}

// Runs the event loop until the coroutine finishes.
std::optional<QString> run(RouterState &state)
{
    return QCoro::waitFor(alertOf(state));
}

} // namespace

class RouterStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Spaces, tabs, CR and LF alone count as blank. A word surrounded by blanks can still run.
    void blankQueriesCannotRun_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("runs");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks and breaks") << u" \t\n \r\n"_s << false;
        QTest::newRow("word") << u"  remind me\n"_s << true;
    }
    void blankQueriesCannotRun()
    {
        QFETCH(QString, query);
        QFETCH(bool, runs);
        PageRig rig;
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"intent":"recall"})"));
        RouterState state(rig.env());
        state.setQuery(query);
        QCOMPARE(state.canRun(), runs);
        // A blank query ends without an alert and without sending any request.
        QVERIFY(!run(state));
        QCOMPARE(rig.peer->requests().size(), runs ? 1 : 0);
        // The query is sent untrimmed, exactly as typed.
        if (runs) // sent exactly as typed
            QCOMPARE(QJsonDocument::fromJson(rig.peer->requests().first().body).object(), (QJsonObject{{u"query"_s, query}}));
    }

    // Keys are sorted by code point: "A" (U+0041) comes before "a" and "b". Likewise "z" (U+007A)
    // comes before fullwidth "Ａ" (U+FF21), which comes before the emoji (U+1F600).
    void rowsAreOrderedByCodePoint_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("empty object") << QByteArray("{}") << QStringList();
        QTest::newRow("case") << QByteArray(R"({"b":"1","a":"2","A":"3"})") << QStringList{u"A"_s, u"a"_s, u"b"_s};
        // UTF-16 order would put the emoji (surrogates) before U+FF21.
        QTest::newRow("beyond BMP") << QByteArray(R"({"😀":"x","Ａ":"y","z":"w"})")
                                    << QStringList{u"z"_s, u"Ａ"_s, u"😀"_s};
    }
    void rowsAreOrderedByCodePoint()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, order);
        PageRig rig;
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(answer));
        RouterState state(rig.env());
        // The tester watches the model's signals and index rules throughout the run and fails the
        // test on any breach.
        QAbstractItemModelTester tester(state.result(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        state.setQuery(u"what did I decide"_s);
        QVERIFY(!run(state));
        QVERIFY(state.hasResult());
        QCOMPARE(keys(state), order);
        QVERIFY(!state.error());
    }

    // A 404, a number value, a null value and an array root each end the run with an alert. Only
    // the HTTP error's wording is pinned.
    void failuresEndWithoutResultAndAreWordedTwice_data()
    {
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("line");
        QTest::newRow("404") << HttpResponse::text("no router", 404) << u"HTTP 404: no router"_s;
        QTest::newRow("number value") << HttpResponse::json(R"({"intent":"recall","score":0.9})") << QString();
        QTest::newRow("null value") << HttpResponse::json(R"({"intent":null})") << QString();
        QTest::newRow("array") << HttpResponse::json(R"(["recall"])") << QString();
    }
    void failuresEndWithoutResultAndAreWordedTwice()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QString, line);
        PageRig rig;
        // A good first run leaves a result, so the test can check that a failure takes it away.
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"intent":"recall"})"));
        RouterState state(rig.env());
        state.setQuery(u"remember this"_s);
        QVERIFY(!run(state));
        QVERIFY(state.hasResult());

        rig.peer->route("POST", "/admin/router/intent", answer);
        const auto alert = run(state);
        QVERIFY(alert);
        // After a failure the result is gone, the model has no rows, and the run has stopped with
        // its error line set.
        QVERIFY(!state.hasResult());
        QCOMPARE(state.result()->rowCount(), 0);
        QVERIFY(!state.isRunning());
        QVERIFY(state.error());
        if (!line.isEmpty()) {
            QCOMPARE(*alert, line);
            QCOMPARE(*state.error(), line);
        }

        // The next run clears the line as it starts.
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"intent":"recall"})"));
        // A later successful run clears the error line and shows a result again.
        QVERIFY(!run(state));
        QVERIFY(!state.error());
        QVERIFY(state.hasResult());
    }

    void aNewRunHidesTheLastResultAtOnce()
    {
        PageRig rig;
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"intent":"recall"})"));
        RouterState state(rig.env());
        state.setQuery(u"q"_s);
        QVERIFY(!run(state));
        // The 200 ms delay keeps the second run in flight while the test checks it.
        rig.peer->route("POST", "/admin/router/intent", HttpResponse::json(R"({"intent":"store"})").after(200ms));
        auto running = state.runTest();
        QVERIFY(state.isRunning());
        // The earlier result is hidden as soon as the new run starts.
        QVERIFY(!state.hasResult());
        // Editing during the run changes neither the body already sent, which was "q", nor the
        // result that arrives.
        state.setQuery(u"edited meanwhile"_s);
        QCoro::waitFor(std::move(running));
        QCOMPARE(state.result()->entries(), (QList<RouterResultModel::Entry>{{u"intent"_s, u"store"_s}}));
        QCOMPARE(QJsonDocument::fromJson(rig.peer->requests().last().body).object().value(u"query"_s).toString(), u"q"_s);
    }
};

// Creates the application object and runs every test slot.
QTEST_MAIN(RouterStateTest)
#include "tst_routerstate.moc"
