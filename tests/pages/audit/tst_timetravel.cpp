/*
 * Tests the time-travel search page: TimeTravelState holds the query and the point in time, and
 * TimeTravelView shows them through a date picker, a query field and button, an error line and
 * three result panes. Each test gets a fresh PageRig whose fake HTTP peer is routed to answer the
 * search path and records every request. The checks cover the request target the state builds (the
 * query percent-encoded as typed, the time converted to UTC with "Z", top_k=10), when the button
 * is enabled, and which pane shows after each success or failure. initTestCase pins the process
 * time zone so every local-to-UTC conversion has a known result.
 */
#include "pages/PageFakes.h"
#include "pages/audit/AuditFixtures.h"
#include "pages/audit/MemoryResultRow.h"
#include "pages/audit/TimeTravelView.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest>

#include <ctime>

using namespace olvane;
using namespace olvane::audittest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::TimeTravelState;
using pages::TimeTravelView;
using test::HttpResponse;

namespace {

// Path routed on the fake peer; the assertions compare the whole target, this path followed by its
// query string.
const QByteArray searchPath = "/v1/time_travel";

// 14:30:45 on 5 March 2026 in the test's zone, two hours east of UTC.
QDateTime localAfternoon()
{
    // With the zone set to UTC+2 in initTestCase, 14:30:45 local is 12:30:45 UTC, which is why the
    // expected target carries at=2026-03-05T12%3A30%3A45Z with its colons percent-encoded.
    return QDateTime(QDate(2026, 3, 5), QTime(14, 30, 45), Qt::LocalTime);
}

} // namespace

class TimeTravelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // POSIX zone text: the offset is written west-positive, so this is UTC+2 all year.
        qputenv("TZ", "TST-2");
        // tzset makes the C runtime reread TZ after qputenv; without it the conversions below
        // could still use the zone read at startup.
        tzset();
        // Stops the run early if the zone did not take effect, since every expected "at=" value
        // assumes the two-hour offset.
        QCOMPARE(localAfternoon().offsetFromUtc(), 2 * 3600);
        // Done once for the whole run, before any view is built.
        ui::initResources();
    }
    // A new rig per test, so routes and recorded requests from one test never reach the next.
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // Runs settle while the rig still exists, so whatever it lets finish does not reach an
        // already destroyed rig.
        pagetest::settle();
        m_rig.reset();
    }

    // The tab's creation time goes out with its seconds until the user picks a time; a picked
    // time has whole minutes. Both leave in UTC with "Z".
    void timeSentInUtc()
    {
        m_rig->peer->route("GET", searchPath, HttpResponse::json("[]"));
        // The third argument supplies the tab's creation time; pinning it to localAfternoon makes
        // the seconds-bearing time predictable.
        TimeTravelState state(m_rig->env(), nullptr, &localAfternoon);
        state.setQuery(u"coffee"_s);
        // waitFor drives the coroutine to its end, so the request has gone out and been answered
        // before its target is read.
        QCoro::waitFor(state.runQuery());
        QCOMPARE(m_rig->peer->lastRequest().target,
                 QByteArray("/v1/time_travel?q=coffee&at=2026-03-05T12%3A30%3A45Z&top_k=10"));

        TimeTravelView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        // What the user does in the picker arrives as a change of its value.
        view.picker()->setDateTime(localAfternoon());
        // 14:30:45 became 14:30, so the next request sends at=...T12%3A30%3A00Z.
        QCOMPARE(view.state()->at().time(), QTime(14, 30));
        QTest::keyClicks(view.queryField(), u"coffee"_s);
        view.queryButton()->click();
        // Two requests, because the state's search above is already counted as the first.
        QVERIFY(m_rig->peer->waitForRequests(2));
        QCOMPARE(m_rig->peer->lastRequest().target,
                 QByteArray("/v1/time_travel?q=coffee&at=2026-03-05T12%3A30%3A00Z&top_k=10"));
    }

    void queryButtonRule_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces and tabs") << u"  \t "_s << false;
        // A lone newline enables the button, so the rule is not emptiness after
        // QString::trimmed(), which would strip it too; only spaces and tabs leave the query
        // blank.
        QTest::newRow("line break counts") << u"\n"_s << true;
        // Padding does not disable the button; queryGoesOutAsTyped shows the padding is sent as
        // well.
        QTest::newRow("padded text") << u" cats "_s << true;
    }
    void queryButtonRule()
    {
        QFETCH(QString, query);
        QFETCH(bool, enabled);
        TimeTravelView view(m_rig->env());
        view.show();
        view.state()->setQuery(query);
        QCOMPARE(view.state()->canSearch(), enabled);
        // The button follows the state's canSearch for every row.
        QCOMPARE(view.queryButton()->isEnabled(), enabled);
    }

    void queryGoesOutAsTyped()
    {
        m_rig->peer->route("GET", searchPath, HttpResponse::json("[]"));
        TimeTravelView view(m_rig->env());
        view.show();
        QTest::keyClicks(view.queryField(), u" caf"_s);
        // Appends straight in the state; the field shows the new text, so the state pushes its
        // query back to the field.
        view.state()->setQuery(view.queryField()->text() + u"\u00E9 & tea "_s);
        QCOMPARE(view.queryField()->text(), u" caf\u00E9 & tea "_s);
        // Return is pressed first; the short wait gives any search it might start time to reach
        // the peer before the count is checked.
        QTest::keyClick(view.queryField(), Qt::Key_Return); // Return never searches
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requestCount(), 0);
        view.queryButton()->click();
        QVERIFY(m_rig->peer->waitForRequests(1));
        const QByteArray target = m_rig->peer->lastRequest().target;
        // The query is sent untrimmed: the spaces become %20, the accented letter its UTF-8 bytes
        // %C3%A9, and & becomes %26 so it cannot split the query string.
        QVERIFY2(target.startsWith("/v1/time_travel?q=%20caf%C3%A9%20%26%20tea%20&at="), target);
        QVERIFY(target.endsWith("Z&top_k=10"));
    }

    // Nothing before the first search; the error line alone after a failed first search; the
    // empty state after one that found nothing; rows kept under a later failure.
    void resultArea()
    {
        TimeTravelView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        view.state()->setQuery(u"deploys"_s);
        // Before any search the nothing pane shows, even with a query set.
        QCOMPARE(view.resultPane(), view.nothingPane());
        QVERIFY(!view.errorLine()->isVisible());

        // A 422 with a text body; the error line shows "HTTP <status>: <body>".
        m_rig->peer->route("GET", searchPath, HttpResponse::text("no snapshot", 422));
        view.queryButton()->click();
        QTRY_VERIFY(view.errorLine()->isVisible());
        QCOMPARE(view.errorLine()->text(), u"HTTP 422: no snapshot"_s);
        // A failed first search keeps the nothing pane rather than showing an empty result.
        QCOMPARE(view.resultPane(), view.nothingPane());

        m_rig->peer->route("GET", searchPath, HttpResponse::json("[]"));
        // Waits for the button to re-enable after the previous run, since a click on a disabled
        // button would send nothing.
        QTRY_VERIFY(view.queryButton()->isEnabled());
        view.queryButton()->click();
        // An empty JSON array selects the no-match pane and hides the earlier error line.
        QTRY_COMPARE(view.resultPane(), view.noMatchPane());
        QVERIFY(!view.errorLine()->isVisible());
        QVERIFY(showsText(view.noMatchPane(), u"No memories matched at that point in time."_s));

        // m2 comes before m1, so the rows below must keep the response's order rather than sort by
        // id or time.
        m_rig->peer->route("GET", searchPath,
                           HttpResponse::json(listJson({memory(u"m2"_s, u"Deploys need two approvals.\n\nSince March."_s),
                                                        memory(u"m1"_s, u"Deploys run from main."_s, u"procedural"_s,
                                                               u"org"_s, u"2026-03-01T08:00:00.125Z"_s)})));
        QTRY_VERIFY(view.queryButton()->isEnabled());
        view.queryButton()->click();
        QTRY_COMPARE(view.resultPane(), view.resultsPane());
        QList<pages::MemoryResultRow *> rows = view.resultRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->memory().id, u"m2"_s); // the engine's order
        QCOMPARE(rows.at(0)->content()->text(), u"Deploys need two approvals.\n\nSince March."_s);
        // The meta line joins the memory's third, fourth and fifth fixture values with middle
        // dots, the timestamp as sent, milliseconds included.
        QCOMPARE(rows.at(1)->meta()->text(), u"procedural \u00B7 org \u00B7 2026-03-01T08:00:00.125Z"_s);

        // The connection is dropped this time; the results pane and the very same row widgets
        // (compared by pointer below) stay.
        m_rig->peer->route("GET", searchPath, HttpResponse::drop());
        QTRY_VERIFY(view.queryButton()->isEnabled());
        view.queryButton()->click();
        QTRY_VERIFY(view.errorLine()->isVisible());
        QCOMPARE(view.resultPane(), view.resultsPane());
        QCOMPARE(view.resultRows(), rows);
        // The failure is shown on the error line alone, not on the button.
        QVERIFY(!view.queryButton()->isShowingError());
    }

    // A memory far past a label's limit is shown in full.
    void longContentShownWhole()
    {
        const QString content = test::readingProse(50000);
        m_rig->peer->route("GET", searchPath, HttpResponse::json(listJson({memory(u"m1"_s, content)})));
        TimeTravelView view(m_rig->env());
        view.resize(800, 500);
        view.show();
        view.state()->setQuery(u"deploys"_s);
        view.queryButton()->click();
        QTRY_COMPARE(view.resultRows().size(), 1);
        // isVisibleTo checks the content widget is not hidden anywhere inside the view, and the
        // comparison below checks no text was cut.
        QVERIFY(view.resultRows().at(0)->content()->isVisibleTo(&view));
        QCOMPARE(view.resultRows().at(0)->content()->text(), content);
    }

private:
    // Created in init and destroyed in cleanup for each test function.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// Builds the application object widgets need and runs each private slot in turn, with init and
// cleanup around each.
QTEST_MAIN(TimeTravelTest)
#include "tst_timetravel.moc"
