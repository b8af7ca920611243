/*
 * Tests the connections page's session and activity lists. The two list models are checked under
 * QAbstractItemModelTester, the sessions table's column geometry is checked on its own, and both
 * sections are checked on a ConnectionsView served by a fake engine. The model tests feed records
 * built by two local helpers. The page test reroutes the peer's HTTP responses and reloads through
 * the refresh button.
 */
#include "pages/connections/ConnectionsFixture.h"
#include "pages/connections/ViewHarness.h"

#include "pages/connections/ConnectionsView.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/SessionsActivity.h"
#include "ui/AsyncButton.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace pagetest;
using pages::ActivityListModel;
using pages::SessionListModel;

namespace {

// Builds a tool-call record whose client, tool and time are fixed; only the id, latency and
// success vary.
model::McpToolCallActivity call(const QString &id, std::optional<qint64> latency, bool success = true)
{
    return {id, u"Cursor"_s, u"search_context"_s, u"2026-12-13T01:58:00Z"_s, latency, success};
}

model::McpConnection session(const QString &id, std::optional<QString> version)
{
    return {id, u"client "_s + id, version, u"2026-12-13T01:00:00Z"_s, u"2026-12-13T01:59:00Z"_s, 3};
}

} // namespace

class SessionsActivityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionRows()
    {
        SessionListModel model;
        // The tester checks the model's invariants on every change and reports any breach as a
        // test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSessions({session(u"a"_s, u"1.0"_s), session(u"b"_s, std::nullopt)});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(SessionListModel::VersionRole).toString(), u"1.0"_s);
        // A session with no version shows a dash in the version role.
        QCOMPARE(model.index(1).data(SessionListModel::VersionRole).toString(), u"—"_s);
        QCOMPARE(model.index(1).data().toString(), u"client b"_s);

        // The same sessions again change rows in place; others replace them.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // Same ids in the same order: the rows are updated in place with one dataChanged and no
        // reset.
        model.setSessions({session(u"a"_s, u"1.1"_s), session(u"b"_s, std::nullopt)});
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(model.index(0).data(SessionListModel::VersionRole).toString(), u"1.1"_s);
        // A different set of ids replaces the rows through a model reset.
        model.setSessions({session(u"c"_s, std::nullopt)});
        QCOMPARE(resets.count(), 1);
        model.setSessions({});
        QCOMPARE(model.rowCount(), 0);
    }

    void activityShowsTheFirstTwenty()
    {
        ActivityListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<model::McpToolCallActivity> calls;
        // Thirty calls: odd indices carry a latency equal to their index, even ones none, and only
        // index 3 failed.
        for (int i = 0; i < 30; ++i)
            calls.append(call(u"c"_s + QString::number(i), i % 2 ? std::optional<qint64>(i) : std::nullopt, i != 3));
        model.setCalls(calls);
        // Only the first twenty calls become rows, and LastRole is true on row 19 alone.
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(model.index(19).data(ActivityListModel::LastRole).toBool(), true);
        QCOMPARE(model.index(18).data(ActivityListModel::LastRole).toBool(), false);
        QVERIFY(!model.index(0).data(ActivityListModel::LatencyRole).isValid());
        QCOMPARE(model.index(1).data(ActivityListModel::LatencyRole).toLongLong(), 1);
        QCOMPARE(model.index(3).data(ActivityListModel::SuccessRole).toBool(), false);
        // With two calls the last flag moves to row 1.
        model.setCalls(calls.mid(0, 2));
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.index(1).data(ActivityListModel::LastRole).toBool());
    }

    void columnsLineUp()
    {
        const auto narrow = pages::SessionColumns::lefts(300);
        // At width 300 the client column shrinks to its minimum, so the second column starts one
        // clientMin plus one gap after the first.
        QCOMPARE(narrow[1] - narrow[0], pages::SessionColumns::clientMin + pages::SessionColumns::gap);
        const auto wide = pages::SessionColumns::lefts(1000);
        // The client column takes what is left; the others keep their widths.
        QCOMPARE(wide[4] + pages::SessionColumns::lastPing + pages::SessionColumns::inset, 1000);
        QCOMPARE(wide[3] - wide[2], pages::SessionColumns::connected + pages::SessionColumns::gap);
    }

    void sectionsOnThePage()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        auto *view = new pages::ConnectionsView(r.rig.env(), r.setup());
        HostWindow host(view, {1200, 1400});
        // Waits until the first reload has started and finished before checking the sections.
        QTRY_VERIFY(view->state()->reloadsStarted() > 0 && !view->state()->isLoading());
        settle();

        auto *sessions = view->sessionsSection();
        QVERIFY(sessions->isVisibleTo(view));
        QCOMPARE(sessions->badgeText(), u"2"_s);
        // The sessions list is exactly two rows tall, so it never scrolls inside the page.
        QTRY_COMPARE(sessions->list()->height(), 2 * sessions->list()->sizeHintForRow(0));
        QCOMPARE(sessions->model()->index(1).data(SessionListModel::VersionRole).toString(), u"—"_s);

        auto *activity = view->activitySection();
        QVERIFY(activity->isVisibleTo(view));
        // The activity list starts closed until its toggle is clicked.
        QVERIFY(!activity->listShown());
        activity->toggle()->click();
        QVERIFY(activity->listShown());
        QCOMPARE(activity->model()->rowCount(), 20);
        QVERIFY(activity->toggle()->isOpen());

        // Refresh keeps the list open; a failed load hides both sections.
        r.rig.peer->route("GET", "/admin/connections?limit=100&active_only=true", test::HttpResponse::json("x", 500));
        r.rig.peer->route("GET", "/admin/connections/activity?limit=30", test::HttpResponse::json(callsJson(3)));
        view->refreshButton()->click();
        QTRY_VERIFY(!view->refreshButton()->isLoading());
        settle();
        // A 500 on the connections route hides the sessions section.
        QVERIFY(!sessions->isVisibleTo(view));
        QVERIFY(activity->listShown());
        QCOMPARE(activity->model()->rowCount(), 3);
        // An empty activity array hides the whole activity section.
        r.rig.peer->route("GET", "/admin/connections/activity?limit=30", test::HttpResponse::json("[]"));
        view->refreshButton()->click();
        QTRY_VERIFY(!view->refreshButton()->isLoading());
        settle();
        QVERIFY(!activity->isVisibleTo(view));
    }
};

QTEST_MAIN(SessionsActivityTest)
#include "tst_sessionsactivity.moc"
