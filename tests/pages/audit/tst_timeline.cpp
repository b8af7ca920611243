/*
 * Tests the timeline tab. It covers how each commit row picks its icon, colour and title, and
 * which pane the list side shows while loading, empty, failed or listed. It also covers how a
 * selection survives reloads and what the commit detail shows. The formatting helpers are checked
 * directly on commits built by commitWith. View tests answer the commits route with fixtures,
 * click rows at their on-screen rectangles, and trigger reloads through the rig's monitor coming
 * online.
 */
#include "pages/PageFakes.h"
#include "pages/audit/AuditFixtures.h"

#include "pages/audit/AuditFormat.h"
#include "pages/audit/AuditListModel.h"
#include "pages/audit/CommitDetailView.h"
#include "pages/audit/TimelineView.h"
#include "ui/ErrorPane.h"
#include "ui/FullHeightListView.h"
#include "ui/RecordListView.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QSplitter>

#include <QtTest>

using namespace olvane;
using namespace olvane::audittest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::CommitListModel;
using pages::TimelineView;
using test::HttpResponse;
using Pane = pages::TimelineState::Pane;
namespace ZEL = ui::ZEL;

namespace {

const QByteArray commitsRoute = "/v1/commits?limit=100";

// Clicks the centre of the row's visual rectangle, so it goes through the mouse path a user takes.
// The view must be shown and laid out first.
void clickRow(ui::RecordListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Returns the first row whose SelectedRole is true, or -1 when none is marked, as after the
// selected commit leaves the list.
int selectedRow(const CommitListModel *model)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row).data(CommitListModel::SelectedRole).toBool())
            return row;
    }
    return -1;
}

// One delta per op, in the order given, all on memory "m" with their other fields empty. The first
// op is the one the row presentation depends on.
model::AuditCommit commitWith(const QStringList &ops, const QString &message = {})
{
    model::AuditCommit commit;
    commit.hash = u"h"_s;
    commit.message = message;
    for (const QString &op : ops)
        commit.changes.append(model::MemoryDelta{op, u"m"_s, {}, {}, {}, {}, {}});
    return commit;
}

} // namespace

class TimelineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
    }

    // Only the first change decides; an empty message falls back to that change's operation.
    void rowPresentation_data()
    {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<ui::ZelToken>("colour");
        QTest::addColumn<QString>("title");
        // No changes means no first op: plain circle, mid ink, and an empty title, since the
        // message is empty too.
        QTest::newRow("no changes") << QStringList() << QString() << u"circle"_s << ZEL::inkMid << QString();
        QTest::newRow("create") << QStringList{u"create"_s} << u"remember the dentist"_s << u"plus.circle"_s
                                << ZEL::okGreen << u"remember the dentist"_s;
        // The delete is ignored. The title is the first op with its first letter capitalised:
        // "update" gives "Update".
        QTest::newRow("update then delete") << QStringList{u"update"_s, u"delete"_s} << QString() << u"pencil.circle"_s
                                            << ZEL::runBlue << u"Update"_s;
        QTest::newRow("delete untitled") << QStringList{u"delete"_s} << QString() << u"trash.circle"_s << ZEL::errorRed
                                         << u"Delete"_s;
        QTest::newRow("transition") << QStringList{u"transition"_s} << QString()
                                    << u"arrow.triangle.2.circlepath.circle"_s << ZEL::warnAmber << u"Transition"_s;
        // An unknown op gets the default icon and colour but is still titled by name.
        QTest::newRow("unknown op") << QStringList{u"merge"_s} << QString() << u"circle"_s << ZEL::inkMid << u"Merge"_s;
        // Ops are matched case-sensitively, so "Create" is unknown and keeps its capital.
        QTest::newRow("case matters") << QStringList{u"Create"_s} << QString() << u"circle"_s << ZEL::inkMid
                                      << u"Create"_s;
    }
    void rowPresentation()
    {
        QFETCH(QStringList, ops);
        QFETCH(QString, message);
        QFETCH(QString, icon);
        QFETCH(ui::ZelToken, colour);
        QFETCH(QString, title);
        const model::AuditCommit commit = commitWith(ops, message);
        QCOMPARE(pages::audit::iconFor(commit), icon);
        QCOMPARE(pages::audit::colorForOp(pages::audit::firstOp(commit)), colour);
        QCOMPARE(pages::audit::commitTitle(commit), title);
    }

    void firstLoadShowsSpinnerThenEmptyState()
    {
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json("[]").after(300ms));
        TimelineView view(m_rig->env());
        view.resize(900, 500);
        view.show();
        // The 300 ms delay leaves time to see the loading pane before the empty pane replaces it.
        QTRY_COMPARE(view.listPane(), view.paneFor(Pane::loading));
        QTRY_COMPARE(view.listPane(), view.paneFor(Pane::empty));
        QVERIFY(showsText(view.listPane(), u"No commits yet."_s));
        QCOMPARE(m_rig->peer->requests().size(), 1);
        QCOMPARE(m_rig->peer->lastRequest().target, commitsRoute);
        QVERIFY(showsText(view.detailPane(), u"Select a commit to inspect its changes"_s));
        // The list pane keeps to its range of widths.
        QCOMPARE(view.paneFor(Pane::list)->parentWidget()->minimumWidth(), TimelineView::listMinWidth);
        QCOMPARE(view.paneFor(Pane::list)->parentWidget()->maximumWidth(), TimelineView::listMaxWidth);
        // Two splitter sections: the list and the detail.
        QCOMPARE(view.splitter()->count(), 2);
    }

    // Over nothing, a failure takes the list pane with Retry; over a list, it is silent.
    void failureShownOnlyWhileNothingListed()
    {
        m_rig->peer->route("GET", commitsRoute, HttpResponse::text("engine down", 500));
        TimelineView view(m_rig->env());
        view.resize(900, 500);
        view.show();
        QTRY_COMPARE(view.listPane(), view.paneFor(Pane::error));
        QCOMPARE(view.errorPane()->message(), u"HTTP 500: engine down"_s);

        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({{u"aaaa"_s, u"first"_s}})));
        QAbstractButton *retry = nullptr;
        // Retry is found by its label among the error pane's buttons.
        for (QAbstractButton *button : view.errorPane()->findChildren<QAbstractButton *>()) {
            if (button->text() == u"Retry"_s)
                retry = button;
        }
        QVERIFY(retry);
        retry->click();
        QTRY_COMPARE(view.listPane(), view.paneFor(Pane::list));
        QCOMPARE(view.listModel()->rowCount(), 1);
        QVERIFY(!view.state()->loadError());

        // A failed reload while one commit is listed keeps the error in state, but the list pane
        // and its row stay.
        m_rig->peer->route("GET", commitsRoute, HttpResponse::text("busy", 503));
        m_rig->monitor->comeOnline();
        QTRY_VERIFY(view.state()->loadError().has_value());
        // Also waits for the load to end, so the pane check below follows the handled failure.
        QTRY_VERIFY(!view.state()->isLoading());
        QCOMPARE(*view.state()->loadError(), u"HTTP 503: busy"_s);
        QCOMPARE(view.listPane(), view.paneFor(Pane::list));
        QCOMPARE(view.listModel()->rowCount(), 1);
    }

    // The selection is a copy: a reload marks its row again by hash, and the detail stays even
    // when the commit is no longer listed.
    void selectionKeptAcrossReloads()
    {
        // Listed as c, b, a, so b is row 1.
        const CommitFixture a{u"aaaa1111"_s, u"a"_s, {change(u"create"_s, u"m1"_s)}};
        const CommitFixture b{u"bbbb2222"_s, u"b"_s, {change(u"update"_s, u"m1"_s)}};
        const CommitFixture c{u"cccc3333"_s, u"c"_s, {change(u"delete"_s, u"m1"_s)}};
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({c, b, a})));
        TimelineView view(m_rig->env());
        QAbstractItemModelTester tester(view.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(900, 500);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 3);
        clickRow(view.list(), 1);
        QCOMPARE(view.state()->selected()->hash, b.hash);
        QCOMPARE(selectedRow(view.listModel()), 1);
        QCOMPARE(view.detail()->hashLabel()->text(), b.hash);
        clickRow(view.list(), 1); // no toggle
        QCOMPARE(selectedRow(view.listModel()), 1);

        // b is now row 0, and the mark follows it by hash.
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({b, a})));
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        QCOMPARE(selectedRow(view.listModel()), 0);

        // b is gone, so no row is marked, but the detail still shows b.
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({a})));
        m_rig->monitor->comeOnline();
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        QCOMPARE(selectedRow(view.listModel()), -1);
        QCOMPARE(view.detailPane()->isVisible(), true);
        QCOMPARE(view.detail()->hashLabel()->text(), b.hash);
        // One load on show, one per online change.
        QCOMPARE(m_rig->peer->requests("GET", "/v1/commits").size(), 3);
    }

    void detailShowsCardAndChanges_data()
    {
        QTest::addColumn<QStringList>("parents");
        QTest::addColumn<std::optional<QString>>("authorId");
        QTest::addColumn<QString>("parentsLine");
        QTest::addColumn<QString>("authorLine");
        // Parent hashes are cut to 8 characters and joined with a comma and space.
        QTest::newRow("merge commit") << QStringList{u"3f9a1c2e77b04d1a"_s, u"77b04d1a3f9a1c2e"_s}
                                      << std::optional<QString>(u"mcp"_s) << u"Parents: 3f9a1c2e, 77b04d1a"_s
                                      << u"Author: agent:mcp"_s;
        // An empty id counts as none, so the author line is just the type.
        QTest::newRow("short parent, empty id") << QStringList{u"ab12"_s} << std::optional<QString>(QString())
                                                << u"Parents: ab12"_s << u"Author: agent"_s;
        // With no parents, the parents label is hidden.
        QTest::newRow("root commit") << QStringList() << std::optional<QString>() << QString() << u"Author: agent"_s;
    }
    void detailShowsCardAndChanges()
    {
        QFETCH(QStringList, parents);
        QFETCH(std::optional<QString>, authorId);
        QFETCH(QString, parentsLine);
        QFETCH(QString, authorLine);
        CommitFixture commit{u"9f8e7d6c5b4a39281706"_s, QString(),
                             {change(u"update"_s, u"mem_0123456789abcdef"_s,
                                     {{u"old_content"_s, u"likes tea"_s}, {u"new_content"_s, u"likes coffee"_s}}),
                              change(u"merge"_s, u"short"_s)},
                             parents};
        commit.authorId = authorId;
        commit.space = u"work"_s;
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({commit})));
        TimelineView view(m_rig->env());
        view.resize(900, 500);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        clickRow(view.list(), 0);
        pages::CommitDetailView *detail = view.detail();
        QCOMPARE(detail->hashLabel()->text(), commit.hash);
        QVERIFY(detail->hashLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(detail->authorLabel()->text(), authorLine);
        QCOMPARE(detail->spaceLabel()->text(), u"Space: work"_s);
        QCOMPARE(detail->parentsLabel()->isVisibleTo(detail), !parentsLine.isEmpty());
        if (!parentsLine.isEmpty())
            QCOMPARE(detail->parentsLabel()->text(), parentsLine);
        // The heading counts the changes.
        QCOMPARE(detail->heading()->text(), u"Changes (2)"_s);
        QAbstractItemModelTester tester(detail->changes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(detail->changes()->rowCount(), 2);
        QCOMPARE(detail->changes()->index(0).data().toString(), u"UPDATE, likes tea \u2192 likes coffee"_s);
        // Row text is the upper-cased op, then the summary. With no content fields, the summary is
        // the op itself.
        QCOMPARE(detail->changes()->index(1).data().toString(), u"MERGE, merge"_s);
        // The box is as tall as its rows, each as tall as its own text.
        ui::FullHeightListView *list = detail->changeList();
        QTRY_COMPARE(list->height(), list->sizeHintForRow(0) + list->sizeHintForRow(1));
    }

    // A change's summary is shown whole: one of 5,000 characters makes its row grow twice as much
    // as one of 2,500, past the length one-line labels are cut at.
    void longSummaryIsShownWhole()
    {
        // 556 repeats of 9 characters make 5004, cut to 5000. The second change takes the first
        // 2500.
        const QString summary = u"reviewed "_s.repeated(556).left(5000);
        CommitFixture commit{u"9f8e7d6c5b4a39281706"_s,
                             u"Long changes"_s,
                             {change(u"delete"_s, u"m1"_s), change(summary.left(2500), u"m2"_s), change(summary, u"m3"_s)},
                             {}};
        m_rig->peer->route("GET", commitsRoute, HttpResponse::json(commitsJson({commit})));
        TimelineView view(m_rig->env());
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 1);
        clickRow(view.list(), 0);
        ui::FullHeightListView *list = view.detail()->changeList();
        QCOMPARE(view.detail()->changes()->rowCount(), 3);
        pagetest::settle();
        // Subtracting the short delete row's height leaves only the height each long text adds.
        const int half = list->visualRect(list->model()->index(1, 0)).height() - list->visualRect(list->model()->index(0, 0)).height();
        const int whole = list->visualRect(list->model()->index(2, 0)).height() - list->visualRect(list->model()->index(0, 0)).height();
        // Twice the text should add about twice the height; 19/10 leaves room for wrapping not
        // splitting evenly.
        QVERIFY2(whole > half * 19 / 10, qPrintable(u"%1 vs %2"_s.arg(whole).arg(half)));
    }

    // The list pane shows hashes cut to 10 characters and the detail memory ids to 12.
    void identifiersCut()
    {
        QCOMPARE(pages::audit::shortId(u"0123456789abcdef"_s, pages::audit::rowHashLength), u"0123456789"_s);
        // Ids shorter than the limit come back unchanged.
        QCOMPARE(pages::audit::shortId(u"abc"_s, pages::audit::rowHashLength), u"abc"_s);
        QCOMPARE(pages::audit::shortId(u"mem_0123456789abcdef"_s, pages::audit::memoryIdLength), u"mem_01234567"_s);
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(TimelineTest)
#include "tst_timeline.moc"
