/*
 * Tests the audit trail page, which switches between Timeline, Diff and Time Travel tabs over fake
 * engine routes. Each test gets a fresh PageRig in init and drops it in cleanup after pending
 * events settle, so no view or request carries into the next test. Tests drive the page through
 * its mode state, then reach into whichever tab is current to fill fields, press buttons and wait
 * for rows. The peer's request counts show which loads actually ran. realisticCommits supplies
 * four linked commits for both row counts and the screenshots.
 */
#include "pages/PageFakes.h"
#include "pages/audit/AuditFixtures.h"

#include "pages/audit/AuditListModel.h"
#include "pages/audit/AuditTrailView.h"
#include "pages/audit/CommitDetailView.h"
#include "pages/audit/DiffView.h"
#include "pages/audit/TimeTravelView.h"
#include "pages/audit/TimelineView.h"
#include "ui/AsyncButton.h"
#include "ui/Inputs.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"
#include "support/TestSupport.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>

#include <QtTest>

using namespace olvane;
using namespace olvane::audittest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::AuditTrailState;
using pages::AuditTrailView;
using test::HttpResponse;
using Mode = AuditTrailState::Mode;

namespace {

// The timeline's commit request, query string included, as matched by the routes and request
// checks below.
const QByteArray commitsRoute = "/v1/commits?limit=100";

// Four commits in descending timestamp order, linked by parent hashes: the first has two parents
// and the last has none. Between them they cover create, update, transition and delete, an empty
// message, an author without an id and a second space. Four fixtures is why tests wait for four
// rows.
QList<CommitFixture> realisticCommits()
{
    return {
        {u"e3b0c44298fc1c14"_s, u"Dana leads the onboarding revamp"_s,
         {change(u"update"_s, u"mem_7c1f9a20b4d3e8f1"_s,
                 {{u"old_content"_s, u"Dana works on the billing team."_s},
                  {u"new_content"_s, u"Dana works on billing and leads the onboarding revamp since December."_s}}),
          change(u"create"_s, u"mem_91aa02c7d5e64b30"_s,
                 {{u"content"_s, u"Lee handed the onboarding revamp over to Dana on 2 December."_s}})},
         {u"9f86d081884c7d65"_s, u"2c26b46b68ffc68f"_s},
         u"agent"_s,
         u"mcp"_s,
         u"user"_s,
         u"2026-12-13T05:01:00Z"_s},
        {u"9f86d081884c7d65"_s, QString(),
         {change(u"transition"_s, u"mem_3d2e1f0a9b8c7d6e"_s, {{u"from"_s, u"active"_s}, {u"to"_s, u"archived"_s}})},
         {u"2c26b46b68ffc68f"_s}, u"worker"_s, u"lifecycle"_s, u"user"_s, u"2026-12-13T03:40:00Z"_s},
        {u"2c26b46b68ffc68f"_s, QString(), {change(u"delete"_s, u"mem_0a1b2c3d4e5f6a7b"_s)}, {u"fcde2b2edba56bf4"_s},
         u"user"_s, std::nullopt, u"work"_s, u"2026-12-12T18:12:00Z"_s},
        {u"fcde2b2edba56bf4"_s, u"Imported chat history"_s,
         {change(u"create"_s, u"mem_5e6f7a8b9c0d1e2f"_s, {{u"content"_s, u"Prefers short written updates."_s}})},
         {},
         u"importer"_s,
         u"claude"_s,
         u"user"_s,
         u"2026-12-10T09:00:00Z"_s},
    };
}

} // namespace

class AuditTrailViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Initialises the UI resources once, before any test builds a view.
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    // Settling runs before the rig is reset, so pending work is drained while the peer and monitor
    // still exist.
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
    }

    void headerAndModes()
    {
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json("[]"));
        AuditTrailView view(m_rig->env());
        view.show();
        QVERIFY(showsText(&view, u"Auditability"_s));
        QCOMPARE(view.modeControl()->optionCount(), 3);
        QCOMPARE(view.modeControl()->labelAt(0), u"Timeline"_s);
        QCOMPARE(view.modeControl()->labelAt(1), u"Diff"_s);
        QCOMPARE(view.modeControl()->labelAt(2), u"Time Travel"_s);
        // Labels are matched exactly: "Time Travel" maps to its mode, while lower-case "diff"
        // gives no mode.
        QCOMPARE(AuditTrailState::modeNamed(u"Time Travel"_s), std::optional<Mode>(Mode::timeTravel));
        QCOMPARE(AuditTrailState::modeNamed(u"diff"_s), std::nullopt);
        // The page opens on the timeline. Selecting an option by index replaces the tab with a
        // view of the matching type.
        QVERIFY(qobject_cast<pages::TimelineView *>(view.tab()));
        view.modeControl()->select(1);
        QVERIFY(qobject_cast<pages::DiffView *>(view.tab()));
        view.modeControl()->select(2);
        QVERIFY(qobject_cast<pages::TimeTravelView *>(view.tab()));
    }

    // Leaving a tab drops what it held; coming back starts it afresh (the timeline loads again).
    void modeSwitchDiscardsTabState()
    {
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson(realisticCommits())));
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(1, {})));
        m_rig->peer->route("GET", "/v1/time_travel", HttpResponse::json(listJson({memory(u"m1"_s, u"x"_s)})));
        AuditTrailView view(m_rig->env());
        view.resize(900, 600);
        view.show();
        auto *timeline = qobject_cast<pages::TimelineView *>(view.tab());
        // Four rows shows the first commits answer has been applied.
        QTRY_COMPARE(timeline->listModel()->rowCount(), 4);
        // Gives the timeline a selection that a rebuilt timeline must not carry over.
        timeline->state()->select(timeline->state()->commits().at(1));

        view.state()->setMode(Mode::diff);
        auto *diff = qobject_cast<pages::DiffView *>(view.tab());
        QVERIFY(diff && diff->isVisible());
        QTest::keyClicks(diff->fromField(), u"a1"_s);
        QTest::keyClicks(diff->toField(), u"b2"_s);
        diff->diffButton()->click();
        // Gives the diff tab a result that must not survive leaving it.
        QTRY_VERIFY(diff->state()->diff().has_value());

        view.state()->setMode(Mode::timeTravel);
        auto *travel = qobject_cast<pages::TimeTravelView *>(view.tab());
        QTest::keyClicks(travel->queryField(), u"x"_s);
        travel->queryButton()->click();
        QTRY_COMPARE(travel->resultRows().size(), 1);

        // Coming back builds a new diff tab. Its fields are empty, the hint pane replaces the
        // earlier result, and the button is disabled because both hashes are empty.
        view.state()->setMode(Mode::diff);
        diff = qobject_cast<pages::DiffView *>(view.tab());
        QVERIFY(diff->fromField()->text().isEmpty());
        QVERIFY(diff->toField()->text().isEmpty());
        QCOMPARE(diff->resultPane(), diff->hintPane());
        QVERIFY(!diff->diffButton()->isEnabled());

        view.state()->setMode(Mode::timeTravel);
        travel = qobject_cast<pages::TimeTravelView *>(view.tab());
        QVERIFY(travel->queryField()->text().isEmpty());
        QCOMPARE(travel->resultPane(), travel->nothingPane());

        // The rebuilt timeline has no selection and loads again. That makes two commit requests in
        // total; the other tabs never asked for commits.
        view.state()->setMode(Mode::timeline);
        timeline = qobject_cast<pages::TimelineView *>(view.tab());
        QVERIFY(!timeline->state()->selected());
        QTRY_COMPARE(timeline->listModel()->rowCount(), 4);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/commits").size(), 2);
        // Only the tab on screen follows the monitor.
        view.state()->setMode(Mode::diff);
        m_rig->monitor->comeOnline();
        // A fixed wait instead of QTRY, because the check is that no request appears. The count
        // stays at 2 since the diff tab is the one on screen.
        QTest::qWait(100);
        QCOMPARE(m_rig->peer->requests("GET", "/v1/commits").size(), 2);
    }

    // A tab left, or the page left, while its request runs ends that request and nothing of it
    // survives to be touched when the answer would have come (AddressSanitizer watches).
    void leavingMidLoadIsClean()
    {
        // Every answer is delayed 300 ms, so each request is still running when its tab or the
        // page is left.
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson(realisticCommits())).after(300ms));
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(1, {})).after(300ms));
        m_rig->peer->route("GET", "/v1/time_travel", HttpResponse::json("[]").after(300ms));
        // Heap-allocated so the page can be deleted while the time-travel request is pending.
        auto *view = new AuditTrailView(m_rig->env());
        view->show();
        QVERIFY(m_rig->peer->waitForRequests(1));
        // The QPointer turns null when the tab is destroyed. This proves a mode switch deletes the
        // old tab at once instead of hiding it.
        QPointer<pages::PageView> timeline = view->tab();
        view->state()->setMode(Mode::diff);
        QVERIFY(!timeline);

        auto *diff = qobject_cast<pages::DiffView *>(view->tab());
        // Hashes set on the state, without typing, are enough for the button to send.
        diff->state()->setFromHash(u"a"_s);
        diff->state()->setToHash(u"b"_s);
        diff->diffButton()->click();
        QVERIFY(m_rig->peer->waitForRequests(2));
        view->state()->setMode(Mode::timeTravel);

        auto *travel = qobject_cast<pages::TimeTravelView *>(view->tab());
        travel->state()->setQuery(u"q"_s);
        travel->queryButton()->click();
        QVERIFY(m_rig->peer->waitForRequests(3));
        delete view;
        // The wait outlasts the 300 ms delays, so any late answer would have arrived. A count of 3
        // shows nothing sent again after being dropped.
        QTest::qWait(500);
        pagetest::settle();
        QCOMPARE(m_rig->peer->requestCount(), 3);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/audit-*.png.
    void screenshots()
    {
        const QString folder = test::screenshotFolder();
        // A fixed clock makes the relative times in the pictures identical on every run.
        const QDateTime now = QDateTime::fromString(u"2026-12-13T05:30:00Z"_s, Qt::ISODate);
        ui::RelativeTimeText::setClock([now] { return now; });
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson(realisticCommits())));
        // Three groups, one holding two deltas on the same memory, so the diff shows more than one
        // change under a memory.
        const QJsonArray groups{
            group(u"mem_7c1f9a20b4d3e8f1"_s, u"updated"_s,
                  {change(u"update"_s, u"mem_7c1f9a20b4d3e8f1"_s,
                          {{u"old_content"_s, u"Dana works on the billing team."_s},
                           {u"new_content"_s, u"Dana works on billing and leads the onboarding revamp since December."_s}}),
                   change(u"transition"_s, u"mem_7c1f9a20b4d3e8f1"_s, {{u"from"_s, u"generated"_s}, {u"to"_s, u"active"_s}})}),
            group(u"mem_91aa02c7d5e64b30"_s, u"created"_s,
                  {change(u"create"_s, u"mem_91aa02c7d5e64b30"_s,
                          {{u"content"_s, u"Lee handed the onboarding revamp over to Dana on 2 December."_s}})}),
            group(u"mem_0a1b2c3d4e5f6a7b"_s, u"deleted"_s, {change(u"delete"_s, u"mem_0a1b2c3d4e5f6a7b"_s)})};
        m_rig->peer->route("GET", "/v1/diff/structural", HttpResponse::json(diffJson(3, groups)));
        m_rig->peer->route(
            "GET", "/v1/time_travel",
            HttpResponse::json(listJson(
                {memory(u"m1"_s, u"Dana works on the billing team."_s, u"semantic"_s, u"user"_s, u"2026-11-02T10:15:00Z"_s),
                 memory(u"m2"_s,
                        u"Release checklist:\n1. Freeze the release branch on Thursday.\n2. Deploy to staging and run "
                        u"the smoke tests.\n3. Two approvals before production."_s,
                        u"procedural"_s, u"org"_s, u"2026-10-21T16:40:12.503Z"_s),
                 memory(u"m3"_s, u"Standup moved to 9:30 on Tuesdays."_s, u"episodic"_s, u"session"_s,
                        u"2026-11-28T09:31:00Z"_s)})));
        // A fresh view for each appearance, so nothing from the light pass carries into the dark
        // one.
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            AuditTrailView view(m_rig->env());
            view.resize(1000, 620);
            view.show();
            auto *timeline = qobject_cast<pages::TimelineView *>(view.tab());
            QTRY_COMPARE(timeline->listModel()->rowCount(), 4);
            // The first commit has two parents, so its detail shows the parents line.
            timeline->state()->select(timeline->state()->commits().at(0));
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/audit-timeline"_s + suffix));

            view.state()->setMode(Mode::diff);
            auto *diff = qobject_cast<pages::DiffView *>(view.tab());
            // From the oldest to the newest commit of realisticCommits.
            diff->state()->setFromHash(u"fcde2b2edba56bf4"_s);
            diff->state()->setToHash(u"e3b0c44298fc1c14"_s);
            diff->diffButton()->click();
            QTRY_COMPARE(diff->groups()->rowCount(), 3);
            // Waits for the button to leave its busy state, so the picture shows the finished
            // result.
            QTRY_VERIFY(diff->diffButton()->isEnabled());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/audit-diff"_s + suffix));

            view.state()->setMode(Mode::timeTravel);
            auto *travel = qobject_cast<pages::TimeTravelView *>(view.tab());
            travel->state()->setQuery(u"release process"_s);
            travel->queryButton()->click();
            QTRY_COMPARE(travel->resultRows().size(), 3);
            QTRY_VERIFY(travel->queryButton()->isEnabled());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/audit-timetravel"_s + suffix));
        }
        // Appearance and clock are process-wide, so both are reset for later tests.
        ui::Appearance::instance().setOverride(std::nullopt);
        ui::RelativeTimeText::setClock(nullptr);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(AuditTrailViewTest)
#include "tst_audittrailview.moc"
