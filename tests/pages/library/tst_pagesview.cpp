/*
 * Tests the pages library screen against a fake HTTP peer. Each test serves page and proposal JSON
 * through serveLibrary on the rig's peer, builds a PagesView from the rig's environment, and shows
 * it. It then waits with QTRY until the view's state stops loading and checks the shown content
 * pane, the list model's rows and roles, the filter labels, the sync button and the recorded
 * requests. A fresh PageRig is built before every test. Cleanup empties the shared modal center
 * and settles before dropping the rig, so panels opened by one test do not reach the next. Some
 * tests also save screenshots of the list, panel and review queue in light and dark appearance.
 */
#include "pages/PageFakes.h"
#include "pages/library/DiffLine.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/PageDetailView.h"
#include "pages/library/PageListModel.h"
#include "pages/library/PageListView.h"
#include "pages/library/PageRowDelegate.h"
#include "pages/library/PagesView.h"
#include "pages/library/ProposalReviewCard.h"
#include "pages/library/ProvenanceSpanRow.h"
#include "pages/library/ReviewQueueView.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/ErrorPane.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/TextRoles.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane;
using namespace olvane::librarytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::LibraryFilter;
using pages::PagesView;
using test::HttpResponse;
using Content = pages::PagesState::Content;

namespace {

// What a refresh of the library changes in the list.
enum class Refresh { retitle, retitleLonger, touch, add, remove };

// Returns the first button under root whose text equals text exactly, or nullptr when there is
// none. isVisibleTo skips buttons on hidden panes that carry the same label.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// The last item in the shared modal center is treated as the topmost panel. Returns its content
// widget, or nullptr when no panel is open.
QWidget *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    return items.isEmpty() ? nullptr : items.last().content.data();
}

// visualRect is in viewport coordinates, so the click lands on the viewport 4 px inside the row's
// right edge, at its vertical centre.
void clickRow(pages::PageListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // Far right, past the texts: the whole row is the hit area.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
}

// Counts only GET requests for the page list. Tests compare this count before and after an action
// to tell whether it caused a reload.
qsizetype pageListRequests(const test::HttpPeer &peer)
{
    return peer.requests("GET", "/v1/pages").size();
}


// Seven pages with derived, authored and imported sources, several kinds, and pages with no kind.
// The screenshots test waits for exactly these 7 rows.
QList<PageFixture> realisticPages()
{
    return {
        {u"p1"_s, u"people/dana-whitfield"_s, u"derived"_s, 0, u"Dana Whitfield"_s, u"person"_s, true},
        {u"p2"_s, u"projects/onboarding-revamp"_s, u"derived"_s, 1, u"Onboarding revamp"_s, u"project"_s, false},
        {u"p3"_s, u"decisions/2026"_s, u"derived"_s, 2, u"Decisions this year"_s, u"decision_log"_s, false},
        {u"p4"_s, u"entities/staging-database"_s, u"derived"_s, 3, u"Staging database"_s, u"entity"_s, false},
        {u"p5"_s, u"notes/writing-style"_s, u"authored"_s, 4, u"How I like answers written"_s, std::nullopt, true},
        {u"p6"_s, u"imports/team-handbook"_s, u"imported"_s, 5, u"Team handbook"_s, std::nullopt, false},
        {u"p7"_s, u"topics/release-process"_s, u"derived"_s, 6, u"Release process"_s, std::nullopt, false},
    };
}

// Three proposals. The first replaces an old text with a new one. The second carries only content
// with no old or new text, so its diff is a single "+" row, and it has an empty rationale. The
// third has no base commit.
QList<ProposalFixture> realisticProposals()
{
    ProposalFixture first{u"pr1"_s, u"Dana now leads the onboarding work"_s,
                          u"Three memories from this week say Dana took over onboarding from Lee."_s,
                          u"people/dana-whitfield"_s, u"3f9a1c2e77b04d1a"_s};
    first.changes.append(change(u"Dana works on the billing team."_s,
                                u"Dana works on the billing team and leads the onboarding revamp since December."_s));
    ProposalFixture second{u"pr2"_s, u"Record the staging region"_s, QString(), u"entities/staging-database"_s, u"a1b2"_s};
    second.changes.append(change(std::nullopt, std::nullopt, u"The staging database lives in eu-west-1."_s));
    ProposalFixture third{u"pr3"_s, u"Deploys need two approvals"_s, u"Stated twice in recent conversations."_s,
                          u"topics/release-process"_s};
    third.changes.append(change(u"Deploys happen from the release branch."_s,
                                u"Deploys happen from the release branch only and need two approvals."_s));
    return {first, second, third};
}

} // namespace

// m_rig is rebuilt in init, so peer routes, recorded requests and tray notifications start empty
// in every test.
class PagesViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loads the UI resources once, before any test builds a widget.
    void initTestCase() { ui::initResources(); }
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    // The order matters: emptying the modal center and settling first lets closed panels be
    // deleted while the rig they were built from still exists. Only then is the rig dropped.
    void cleanup()
    {
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // The server lists Beta before Alpha, yet row 0 is Alpha, so the model does not keep the
    // answer's order. Filter index 3 is Review, and its label counts the three served proposals.
    void firstLoadListsPagesAndCountsProposals()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"b"_s, u"authored"_s, 0, u"Beta"_s}, {u"2"_s, u"a"_s, u"derived"_s, 0, u"Alpha"_s}},
                     {{u"pr1"_s}, {u"pr2"_s}, {u"pr3"_s}});
        PagesView view(m_rig->env());
        view.resize(900, 600);
        // Before show, no load has run yet, and the view starts on the empty-library pane.
        QCOMPARE(view.contentPane(), view.paneFor(Content::emptyLibrary)); // before the first load
        view.show();
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::list));
        QTRY_VERIFY(!view.state()->isLoading());
        QCOMPARE(view.listModel()->rowCount(), 2);
        QCOMPARE(view.listModel()->index(0).data().toString(), u"Alpha"_s);
        // BadgeRole gives the page's source in capitals: "derived" becomes "DERIVED".
        QCOMPARE(view.listModel()->index(0).data(pages::PageListModel::BadgeRole).toString(), u"DERIVED"_s);
        QCOMPARE(view.filterControl()->labelAt(3), u"Review (3)"_s);
        QCOMPARE(view.filterControl()->labelAt(0), u"All"_s);

        // Choosing a kind narrows the list; choosing Review shows the queue.
        view.filterControl()->select(2);
        // Filter index 2 keeps only Beta, the authored page, out of the two rows.
        QCOMPARE(view.listModel()->rowCount(), 1);
        QCOMPARE(view.listModel()->index(0).data().toString(), u"Beta"_s);
        view.filterControl()->select(3);
        QCOMPARE(view.contentPane(), view.paneFor(Content::reviewQueue));
        QCOMPARE(view.reviewQueue()->cards().size(), 3);
    }

    // A failed reload over a list already shown leaves the list and its rows in place. A second
    // view on the same rig, with nothing loaded yet, shows the error pane instead, and its Retry
    // loads the list once the peer answers again.
    void failuresSilentOverListShownOverNothing()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        PagesView view(m_rig->env());
        view.show();
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::list));
        QTRY_VERIFY(!view.state()->isLoading());

        m_rig->peer->route("GET", "/v1/pages", HttpResponse::text("engine hiccup", 500));
        // waitFor runs the reload coroutine to its end before the checks, so no QTRY is needed
        // here.
        QCoro::waitFor(view.state()->reload());
        QCOMPARE(view.contentPane(), view.paneFor(Content::list));
        QCOMPARE(view.listModel()->rowCount(), 1);

        PagesView empty(m_rig->env());
        empty.show();
        // The list route still answers 500 here, so this fresh view's first load fails.
        QTRY_COMPARE(empty.contentPane(), empty.paneFor(Content::error));
        auto *pane = static_cast<ui::ErrorPane *>(empty.contentPane());
        QCOMPARE(pane->message(), u"HTTP 500: engine hiccup"_s);
        // Re-serving before Retry makes the retried load succeed.
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        QAbstractButton *retry = buttonNamed(pane, u"Retry"_s);
        QVERIFY(retry);
        retry->click();
        QTRY_COMPARE(empty.contentPane(), empty.paneFor(Content::list));
    }

    // When the proposals request fails, the Review label drops its count and the review pane shows
    // the error pane. The error pane is not the nothing-to-review pane. Retry after re-serving
    // brings the queue back with its count.
    void reviewModeShowsProposalsFailureWithRetry()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {{u"pr1"_s}});
        // This route overrides the proposals answer serveLibrary just set, so only the proposals
        // fail while the page list loads.
        m_rig->peer->route("GET", "/v1/pages/proposals", HttpResponse::text("queue unavailable", 503));
        PagesView view(m_rig->env());
        view.show();
        QTRY_VERIFY(view.state()->proposalsError().has_value());
        view.filterControl()->select(3);
        QCOMPARE(view.filterControl()->labelAt(3), u"Review"_s);
        QCOMPARE(view.contentPane(), view.paneFor(Content::reviewFailed));
        QVERIFY(!view.paneFor(Content::nothingToReview)->isVisible());
        auto *pane = static_cast<ui::ErrorPane *>(view.contentPane());
        QCOMPARE(pane->message(), u"HTTP 503: queue unavailable"_s);
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}}, {{u"pr1"_s}});
        buttonNamed(pane, u"Retry"_s)->click();
        QTRY_COMPARE(view.contentPane(), view.paneFor(Content::reviewQueue));
        QCOMPARE(view.filterControl()->labelAt(3), u"Review (1)"_s);
    }

    // A successful sync triggers exactly one list reload (requests go from 1 to 2) and leaves the
    // button without an error. A refused sync shows its error on the button and triggers no
    // reload, so the count stays at 2.
    void syncReloadsOrAlerts()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        m_rig->peer->route("POST", "/v1/pages/sync", HttpResponse::json(R"({"synced":12})"));
        PagesView view(m_rig->env());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        QCOMPARE(pageListRequests(*m_rig->peer), 1);

        view.syncButton()->click();
        QTRY_VERIFY(!view.syncButton()->isLoading());
        QCOMPARE(pageListRequests(*m_rig->peer), 2);
        QVERIFY(!view.syncButton()->isShowingError());
        // The rebuilt count is not shown anywhere.
        const QList<QLabel *> labels = view.findChildren<QLabel *>();
        // Checks every label for the returned count, 12.
        QVERIFY(std::none_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return label->text().contains(u"12"_s); }));

        // The route is replaced for the second click only. The list route is untouched.
        m_rig->peer->route("POST", "/v1/pages/sync", HttpResponse::text("observations locked", 409));
        view.syncButton()->click();
        QTRY_VERIFY(view.syncButton()->isShowingError());
        QCOMPARE(view.syncButton()->errorMessage(), std::optional<QString>(u"HTTP 409: observations locked"_s));
        QCOMPARE(pageListRequests(*m_rig->peer), 2);
    }

    // A sync whose page is left reaches the engine whole; a library opened meanwhile shows it
    // running and reloads when it ends; a failure nobody sees any more goes to the tray.
    void aSyncLeftHalfWayFinishes_data()
    {
        // fails selects a 409 answer instead of success. notifications is what the tray must hold
        // at the end.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("notifications");
        QTest::addRow("rebuilt") << false << QStringList();
        // A failure that no view sees anymore reaches the tray with this prefix in front of the
        // HTTP message.
        QTest::addRow("refused") << true << QStringList{u"Could not rebuild the pages: HTTP 409: observations locked"_s};
    }

    // The sync answer is delayed 150 ms and the view that started it is deleted right after the
    // click. The sync keeps running in the rig's shared actions. The view made afterwards sees it
    // running: sync disabled, one reload so far (its own first load). After the actions go idle,
    // exactly one POST was sent. The new view reloads once more only on success (2 reloads), and a
    // failure goes to the tray.
    void aSyncLeftHalfWayFinishes()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, notifications);
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        m_rig->peer->route("POST", "/v1/pages/sync",
                           (fails ? HttpResponse::text("observations locked", 409) : HttpResponse::json(R"({"synced":12})")).after(150ms));
        auto *left = new PagesView(m_rig->env());
        left->show();
        QTRY_VERIFY(!left->state()->isLoading());
        left->syncButton()->click();
        delete left;
        pagetest::settle();

        PagesView again(m_rig->env());
        again.show();
        // isSyncing is checked without waiting: the view takes the running sync from the shared
        // actions when it is built.
        QVERIFY(again.state()->isSyncing());
        QVERIFY(!again.syncButton()->isEnabled());
        QCOMPARE(again.state()->reloadsStarted(), 1);
        // Waits up to 10 s for the shared actions, which outlive both views, to finish the sync.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->actions->isIdle(), 10000);
        QTRY_VERIFY(!again.state()->isLoading());
        QCOMPARE(m_rig->peer->requests("POST", "/v1/pages/sync").size(), 1);
        QCOMPARE(m_rig->actions->notifications, notifications);
        QVERIFY(again.syncButton()->isEnabled());
        QCOMPARE(again.state()->reloadsStarted(), fails ? 1 : 2);
    }

    // The first load plus one reload for each comeOnline makes 3 list requests. repeatGeneration
    // adds none. The 50 ms wait gives a late extra reload time to show up before the count is
    // checked again.
    void reloadsOncePerOnlineGeneration()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        PagesView view(m_rig->env());
        view.show();
        QTRY_VERIFY(!view.state()->isLoading());
        m_rig->monitor->comeOnline();
        m_rig->monitor->comeOnline();
        m_rig->monitor->repeatGeneration();
        QTRY_COMPARE(pageListRequests(*m_rig->peer), 3);
        QTest::qWait(50);
        QCOMPARE(pageListRequests(*m_rig->peer), 3);
    }

    // Detail requests fall through to a 404 fallback, which is enough here because only the
    // panel's existence and page id are checked.
    void tappedRowOpensFreshDetail()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}});
        m_rig->peer->setFallback([](const test::HttpRequest &) { return HttpResponse::text("gone", 404); });
        PagesView view(m_rig->env());
        view.resize(900, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);

        // Tapping row 1 selects page "2", marks only that row open through OpenRole, and puts a
        // PageDetailView for page "2" on top of the modal center.
        clickRow(view.list(), 1);
        QCOMPARE(view.state()->selected()->id, u"2"_s);
        QVERIFY(view.listModel()->index(1).data(pages::PageListModel::OpenRole).toBool());
        QVERIFY(!view.listModel()->index(0).data(pages::PageListModel::OpenRole).toBool());
        auto *detail = qobject_cast<pages::PageDetailView *>(topPanel());
        QVERIFY(detail);
        QCOMPARE(detail->state()->page().id, u"2"_s);

        // Closing the panel clears the selection; the next tap builds a new detail.
        QPointer<pages::PageDetailView> first(detail);
        // zelDismiss returns a callable, and calling it closes the panel. After settling, the
        // selection is cleared and the old detail is deleted, which the QPointer shows by turning
        // null.
        ui::zelDismiss(detail)();
        pagetest::settle();
        QVERIFY(!view.state()->selected());
        QVERIFY(!first);
        // Return on the current index opens a row as a tap does, and builds a new detail for page
        // "1".
        view.list()->setFocus();
        view.list()->setCurrentIndex(view.listModel()->index(0));
        QTest::keyClick(view.list(), Qt::Key_Return);
        QCOMPARE(view.state()->selected()->id, u"1"_s);
        QVERIFY(qobject_cast<pages::PageDetailView *>(topPanel()));
    }

    // Selecting a page also opens its panel. Emptying the modal center removes that panel, so the
    // open row is painted but nothing covers it.
    void openRowIsPainted()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}});
        PagesView view(m_rig->env());
        view.resize(700, 400);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        view.state()->setSelected(view.state()->pages().at(1));
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        const auto pixelAt = [&](int row) {
            const QImage image = view.list()->viewport()->grab().toImage();
            const QRect rect = view.list()->visualRect(view.listModel()->index(row));
            // The grabbed image is in device pixels while visualRect is in logical ones, so the
            // point is scaled by devicePixelRatio. The sample is 20 px inside the right edge,
            // clear of any text.
            return image.pixelColor(QPoint(rect.right() - 20, rect.center().y()) * image.devicePixelRatio());
        };
        // The open row carries the selection fill (translucent over the page), the other none.
        QVERIFY(pixelAt(1) != pixelAt(0));
        // With nothing selected, both rows must paint the same colour at the sampled point.
        view.state()->setSelected(std::nullopt);
        pagetest::settle();
        QCOMPARE(pixelAt(1), pixelAt(0));
    }

    // A long title or path wraps over as many lines as it needs, at whatever width the list has;
    // a path without spaces wraps between characters.
    void longRowGrows_data()
    {
        // font is the font the long text is drawn in, used to turn the growth of a row into a
        // number of lines.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QFont>("font");
        // The title is a 51-character phrase repeated 6 times and cut to 300 characters. The row's
        // path is short.
        QTest::newRow("title") << QString(u"Quarterly planning notes for the onboarding revamp "_s).repeated(6).left(300) << u"notes/plan"_s
                               << pages::PageRowDelegate::titleFont(false);
        // A 26-character path segment repeated 12 times plus "notes" makes 317 characters with no
        // spaces, so it can only wrap between characters.
        QTest::newRow("path") << u"Plan"_s << u"projects/onboarding-revamp/"_s.repeated(12) + u"notes"_s
                              << ui::TextStyle{10, QFont::Normal, true}.font();
    }
    // At 520 px the long row must be at least four of the long text's line heights taller than the
    // one-line row. Widening to 1000 px must shorten it, but not down to one line, and must leave
    // the short row unchanged.
    void longRowGrows()
    {
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QFont, font);
        serveLibrary(*m_rig->peer, {{u"1"_s, u"notes/short"_s, u"authored"_s, 0, u"Short"_s}, {u"2"_s, path, u"authored"_s, 1, title}});
        PagesView view(m_rig->env());
        view.resize(520, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 2);
        pagetest::settle();
        const auto rowHeight = [&](int row) { return view.list()->visualRect(view.listModel()->index(row)).height(); };
        const int oneLine = rowHeight(0);
        // 300 characters and more in under 500 pixels: several lines.
        const int narrow = rowHeight(1);
        const int lineHeight = QFontMetrics(font).height();
        // On failure, the message prints both heights.
        QVERIFY2(narrow >= oneLine + 4 * lineHeight, qPrintable(u"%1 vs %2"_s.arg(narrow).arg(oneLine)));
        // The rows do not overlap: the second starts below the first.
        QVERIFY(view.list()->visualRect(view.listModel()->index(1)).top() >= view.list()->visualRect(view.listModel()->index(0)).bottom());

        // Each data row saves its own screenshot, named after the data tag.
        QVERIFY(view.grab().save(olvane::test::screenshotFolder() + u"/library-list-long-"_s + QString::fromLatin1(QTest::currentDataTag())
                                 + u"-light.png"_s));

        view.resize(1000, 600);
        // QTRY because the list lays out again only after the resize has been processed.
        QTRY_VERIFY(rowHeight(1) < narrow);
        QVERIFY(rowHeight(1) > oneLine);
        QCOMPARE(rowHeight(0), oneLine);
    }

    // A title or path of thousands of characters is shown whole: a row of 5,000 grows twice as
    // much as one of 2,500, past the length one-line labels are cut at.
    void longTextIsShownWhole_data()
    {
        QTest::addColumn<bool>("inTitle");
        QTest::newRow("title") << true;
        QTest::newRow("path") << false;
    }
    // Rows 1 and 2 carry the first 2,500 and the full 5,000 characters. Their growth over the
    // short row 0 is compared. For example, if the half row grows by 400 px, the whole one must
    // grow by more than 760 px. The 1.9 factor leaves room for line rounding, and a row cut at a
    // fixed length would not pass.
    void longTextIsShownWhole()
    {
        QFETCH(bool, inTitle);
        // The repeated phrase is 25 or 20 characters long, so 250 copies reach at least 5,000
        // characters before left(5000) cuts them.
        const QString text = (inTitle ? u"Quarterly planning notes "_s : u"projects/onboarding/"_s).repeated(250).left(5000);
        const auto page = [&](const QString &id, const QString &longText) {
            // Each page puts the long text in its title or in its path, keeping the other short.
            // id.toInt() keeps the three pages in a fixed order.
            return inTitle ? PageFixture{id, u"notes/"_s + id, u"authored"_s, id.toInt(), longText}
                           : PageFixture{id, longText, u"authored"_s, id.toInt(), u"Plan"_s};
        };
        serveLibrary(*m_rig->peer, {page(u"1"_s, u"short"_s), page(u"2"_s, text.left(2500)), page(u"3"_s, text)});
        PagesView view(m_rig->env());
        view.resize(700, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 3);
        pagetest::settle();
        const auto rowHeight = [&](int row) { return view.list()->visualRect(view.listModel()->index(row)).height(); };
        const int half = rowHeight(1) - rowHeight(0);
        const int whole = rowHeight(2) - rowHeight(0);
        QVERIFY2(whole > half * 19 / 10, qPrintable(u"%1 vs %2"_s.arg(whole).arg(half)));
    }

    // A refresh from the engine lays out again only the texts it changed (a row's title and path
    // are a layout each), and every row then has the height its texts take.
    void refreshMeasuresOnlyChangedRows_data()
    {
        // measured is how many text layouts the delegate may build during the refresh. A retitle
        // needs one (the title), a new row needs two (title and path), and a removal or a change
        // to no shown text needs none.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("measured");
        QTest::newRow("one retitled") << int(Refresh::retitle) << 1;
        QTest::newRow("one retitled over more lines") << int(Refresh::retitleLonger) << 1;
        QTest::newRow("nothing shown changed") << int(Refresh::touch) << 0;
        QTest::newRow("one added") << int(Refresh::add) << 2;
        QTest::newRow("one removed") << int(Refresh::remove) << 0;
    }
    // Forty pages, so a vertical scroll bar appears. The model tester checks every signal the
    // model sends during the refresh. After the changed answer is served and reloaded, the
    // delegate's layout counter must grow by exactly measured, and every row must still be as tall
    // as a fresh delegate measures it.
    void refreshMeasuresOnlyChangedRows()
    {
        QFETCH(int, change);
        QFETCH(int, measured);
        QList<PageFixture> pages;
        for (int i = 0; i < 40; ++i)
            pages.append({u"p%1"_s.arg(i), u"notes/page-%1"_s.arg(i), u"authored"_s, i, u"Page %1"_s.arg(i)});
        serveLibrary(*m_rig->peer, pages);
        PagesView view(m_rig->env());
        view.resize(700, 600);
        view.show();
        QTRY_COMPARE(view.listModel()->rowCount(), 40);
        // The tester stays alive through the reload, so an inconsistent insert, remove or change
        // signal fails the test.
        QAbstractItemModelTester tester(view.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto *delegate = qobject_cast<pages::PageRowDelegate *>(view.list()->itemDelegate());
        // Until nothing more is laid out: the scroll bar that appears narrows the rows, which the
        // list lays out again a moment later (asking for a row's place runs a layout it has pending).
        const auto settled = [&] {
            // built starts at -1 so the loop runs at least once. It stops when a 150 ms wait plus
            // a visualRect call, which runs any pending layout, build no new layouts.
            for (int built = -1; built != delegate->layoutsBuilt();) {
                built = delegate->layoutsBuilt();
                QTest::qWait(150);
                view.list()->visualRect(view.listModel()->index(0));
            }
        };
        settled();
        const auto rowHeight = [&](int row) { return view.list()->visualRect(view.listModel()->index(row)).height(); };
        // Each row as tall as a delegate that never measured it makes it at the list's width.
        const auto heightsAreRight = [&] {
            // A new delegate has no cached layouts, so its sizeHint is the reference height for
            // each row.
            pages::PageRowDelegate fresh;
            QStyleOptionViewItem option;
            // Giving the option the list widget lets the fresh delegate measure at the list's
            // width.
            option.widget = view.list();
            for (int row = 0; row < view.listModel()->rowCount(); ++row) {
                QCOMPARE(view.listModel()->index(row).data().toString(), pages.at(row).title);
                QCOMPARE(rowHeight(row), fresh.sizeHint(option, view.listModel()->index(row)).height());
            }
        };
        heightsAreRight();
        // A QCOMPARE failing inside the lambda returns only from the lambda, so the test checks
        // for that failure and stops here.
        if (QTest::currentTestFailed())
            return;
        // Row 5's height before the change, used by the longer retitle to show that the row grew.
        const int oneLine = rowHeight(5);

        switch (Refresh(change)) {
        case Refresh::retitle: pages[5].title = u"Page five, renamed"_s; break;
        case Refresh::retitleLonger: pages[5].title = u"Quarterly planning notes for the onboarding revamp "_s.repeated(5); break;
        case Refresh::touch: break;
        // The new page takes index 5 and order value 5, so the rows after it move down one.
        case Refresh::add: pages.insert(5, {u"new"_s, u"notes/new"_s, u"authored"_s, 5, u"A new page"_s}); break;
        case Refresh::remove: pages.removeAt(5); break;
        }
        QByteArray answer = pagesJson(pages);
        if (Refresh(change) == Refresh::touch)
            answer.replace("2026-12-10T09:00:00Z", "2026-12-11T09:00:00Z");
        m_rig->peer->route("GET", "/v1/pages", HttpResponse::json(answer));
        // Counts layouts from here, so the first load's layouts are left out.
        const int before = delegate->layoutsBuilt();
        view.state()->reload();
        QTRY_VERIFY(!view.state()->isLoading());
        QTRY_COMPARE(view.listModel()->rowCount(), int(pages.size()));
        settled();
        QCOMPARE(delegate->layoutsBuilt() - before, measured);
        heightsAreRight();
        if (Refresh(change) == Refresh::retitleLonger)
            QVERIFY(rowHeight(5) > oneLine);
    }

    // setPages compares the new pages with the rows it has. The first fill is one reset. Changed
    // titles on the same rows give one dataChanged and no reset. A missing row gives rowsRemoved
    // and no reset. The open mark follows the id: after "1" is removed, "2" moves to row 0 and is
    // still open.
    void listModelIsSound()
    {
        pages::PageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model::Page a;
        a.id = u"1"_s;
        a.title = u"A"_s;
        model::Page b;
        b.id = u"2"_s;
        b.title = u"B"_s;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setPages({a, b});
        QCOMPARE(resets.size(), 1);
        b.title = u"B renamed"_s;
        model.setPages({a, b}); // same rows: changed in place
        QCOMPARE(resets.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.index(1).data().toString(), u"B renamed"_s);
        model.setOpenId(u"2"_s);
        QVERIFY(model.index(1).data(pages::PageListModel::OpenRole).toBool());
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        model.setPages({b}); // a row gone: removed, the other kept
        QCOMPARE(resets.size(), 1);
        QCOMPARE(removals.size(), 1);
        QVERIFY(model.index(0).data(pages::PageListModel::OpenRole).toBool());
        model.setOpenId(std::nullopt);
        model.setPages({});
        QCOMPARE(model.rowCount(), 0);
    }

    // Leaving the page, or closing the detail panel, while their loads run.
    void leavingMidLoadIsClean()
    {
        serveLibrary(*m_rig->peer, {{u"1"_s, u"a"_s}});
        m_rig->peer->route("GET", "/v1/pages/a", HttpResponse::text("late", 500).after(150ms));
        auto *view = new PagesView(m_rig->env());
        view->show();
        QTRY_VERIFY(!view->state()->isLoading());
        view->state()->setSelected(view->state()->pages().first());
        // Waits for a third request, so the panel's load has gone out before the panel is
        // dismissed.
        QVERIFY(m_rig->peer->waitForRequests(3));
        ui::zelDismiss(topPanel())();
        pagetest::settle();

        m_rig->peer->route("GET", "/v1/pages", HttpResponse::json(pagesJson({})).after(150ms));
        view->state()->reload();
        QVERIFY(m_rig->peer->waitForRequests(4));
        delete view;
        QTest::qWait(200);
        pagetest::settle();
    }

    // Pictures of a proposal that rewrites a long page, read to its end in the review queue.
    void longProposalScreenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        QString before;
        QString after;
        for (int step = 1; step <= 14; ++step) {
            const QString common = u"Step %1: the release manager checks the changelog, tags the build and posts the "
                                   u"notes in the release channel."_s.arg(step);
            before += common + u"\n"_s;
            // step % 3 is non-zero except at steps 3, 6, 9 and 12, so only those steps get the
            // extra sentence.
            after += common + (step % 3 ? u"\n"_s : u" Two approvals are needed before the tag is pushed.\n"_s);
        }
        before += u"Rollbacks go through the on-call engineer."_s;
        after += u"Rollbacks go through the on-call engineer, who records them in the incident log."_s;
        ProposalFixture proposal{u"pr9"_s, u"Deploys need two approvals"_s, u"Stated twice in recent conversations."_s,
                                 u"topics/release-process"_s, u"a1b2c3d4e5f6"_s};
        proposal.changes.append(change(before, after));
        serveLibrary(*m_rig->peer, realisticPages(), {proposal});
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            PagesView view(m_rig->env());
            view.resize(900, 560);
            view.show();
            QTRY_VERIFY(!view.state()->isLoading());
            view.filterControl()->select(3);
            QTRY_COMPARE(view.reviewQueue()->cards().size(), 1);
            pagetest::settle();
            const QList<pages::DiffLine *> lines = view.reviewQueue()->cards().first()->findChildren<pages::DiffLine *>();
            // One change with both texts gives two diff lines, the removed text and then the added
            // one.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0)->text(), before);
            QCOMPARE(lines.at(1)->text(), after);
            QScrollBar *bar = view.reviewQueue()->verticalScrollBar();
            bar->setValue(bar->maximum());
            pagetest::settle();
            QVERIFY(view.grab().save(folder + u"/library-proposal-long"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Resets the appearance override so later tests draw with the default appearance again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/library-*.png.
    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder();
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            ui::Appearance::instance().setOverride(dark);
            serveLibrary(*m_rig->peer, realisticPages(), realisticProposals());
            // Serves the detail of the first realistic page, with two sections and two provenance
            // entries on its "role" section, so the panel has spans to expand.
            m_rig->peer->route(
                "GET", "/v1/pages/people/dana-whitfield",
                HttpResponse::json(detailJson(
                    realisticPages().first(),
                    {section(u"role"_s, u"Role"_s, QString(), 86),
                     section(u"style"_s, u"Working style"_s, u"Prefers short written updates over meetings."_s, 24)},
                    QJsonArray{provenance(u"role"_s, 1, u"Dana works on the billing team."_s, 0.93,
                                          u"Dana said she has been on billing since she joined in 2023."_s, u"3f9a1c2e77b04d1a"_s),
                               provenance(u"role"_s, 2, u"Since December she also leads the onboarding revamp."_s, 0.875,
                                          u"Lee handed the onboarding revamp over to Dana on 2 December."_s)})));
            {
                // The view sits in a plain window that has overlay and modal hosts installed, so
                // the panel opened later is drawn inside the window's grab.
                QWidget window;
                auto *layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                auto *view = new PagesView(m_rig->env());
                layout->addWidget(view);
                window.resize(1000, 640);
                ui::installOverlayAndModalHosts(&window);
                window.show();
                QTRY_VERIFY(!view->state()->isLoading());
                QTRY_COMPARE(view->listModel()->rowCount(), 7);
                // Selecting row 1 marks it open. Emptying the modal center then hides its panel,
                // so the list picture shows the open row uncovered.
                view->state()->setSelected(view->state()->pages().at(1));
                ui::ZELModalCenter::shared().setItems({});
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/library-list"_s + suffix));

                // The same row opened: its detail in the panel over the list.
                view->state()->setSelected(std::nullopt);
                view->state()->setSelected(view->state()->pages().at(0));
                auto *detail = qobject_cast<pages::PageDetailView *>(topPanel());
                QVERIFY(detail);
                QTRY_VERIFY(!detail->state()->isLoading());
                // Expands the first provenance span before the grab.
                detail->spanRows().first()->setExpanded(true);
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/library-panel"_s + suffix));
                ui::zelDismiss(detail)();
                pagetest::settle();

                view->filterControl()->select(3);
                pagetest::settle();
                QList<pages::ProposalReviewCard *> cards = view->reviewQueue()->cards();
                QCOMPARE(cards.size(), 3);
                // The first card enters edit mode, and the second card's rejection is refused with
                // 423, so the card shows its error line.
                cards.at(0)->editButton()->click();
                // The route must be in place before the click, because the click sends the request
                // right away.
                m_rig->peer->route("POST", "/v1/pages/proposals/pr2/reject", HttpResponse::text("proposal is locked", 423));
                cards.at(1)->rejectButton()->click();
                QTRY_VERIFY(cards.at(1)->state()->error().has_value());
                pagetest::settle();
                QVERIFY(window.grab().save(folder + u"/library-review"_s + suffix));
            }
            {
                // An empty page list makes the last picture show the empty library.
                serveLibrary(*m_rig->peer, {});
                PagesView view(m_rig->env());
                view.resize(1000, 520);
                view.show();
                QTRY_VERIFY(!view.state()->isLoading());
                pagetest::settle();
                QVERIFY(view.grab().save(folder + u"/library-empty"_s + suffix));
            }
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Owned per test: created in init and dropped at the end of cleanup.
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(PagesViewTest)
#include "tst_pagesview.moc"
