/*
 * Widget tests of the Gateway Review page built on GatewayState: the list's empty, error, spinner
 * and listed states, the splitter's width limits, the "Load more" footer row, staying idle off
 * screen, selecting and rating a turn, full texts in the turn detail, destruction while requests
 * are pending, and screenshots. Rows are clicked by their visual rect on the list viewport, and
 * badges, costs and loading or selection flags are read through the model's custom roles.
 * QAbstractItemModelTester checks the model's signals where it is attached.
 */
#include "pages/ManualClock.h"
#include "pages/ShownTexts.h"
#include "pages/operations/GatewayFixtures.h"
#include "pages/operations/GatewayReviewView.h"
#include "pages/operations/GatewayTurnFormat.h"
#include "pages/operations/GatewayTurnModel.h"
#include "pages/operations/TurnDetailView.h"
#include "support/TestSupport.h"
#include "support/TimerWakeUps.h"
#include "ui/Card.h"
#include "ui/LoadState.h"
#include "ui/Motion.h"
#include "ui/ReadingText.h"
#include "ui/RecordListView.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QSplitter>
#include <QtTest>

using namespace olvane;
using namespace olvane::gatewaytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::GatewayReviewView;
using pages::GatewayTurnModel;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

bool showsText(const QWidget &root, const QString &text)
{
    return pagetest::shownTexts(&root).contains(text);
}

// Item views take mouse input on their viewport, so the click goes to the centre of the row's
// visual rect there.
void clickRow(GatewayReviewView &view, int row)
{
    const QRect rect = view.list()->visualRect(view.model()->index(row));
    QVERIFY(rect.isValid());
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rect.center());
}

// BadgeRole holds the badge as an int, which is cast back to the enum.
pages::TurnFormat::Badge badgeAt(const GatewayReviewView &view, int row)
{
    return pages::TurnFormat::Badge(view.model()->index(row).data(GatewayTurnModel::BadgeRole).toInt());
}

// Five turns covering rated up, rated down and unrated rows; g-102 carries a correction and a cost
// of 0.00213, and g-104 has a cost of 0, which shows none.
QList<QJsonObject> realisticTurns()
{
    return {
        turn(u"g-101"_s, u"Summarise the decisions from Tuesday's pricing review in three bullet points"_s, 1),
        turn(u"g-102"_s, u"Which customers asked for SSO last quarter?"_s, std::nullopt,
             u"Only list customers on the enterprise plan, and include the ticket numbers."_s, 0.00213),
        turn(u"g-103"_s, u"Draft a reply to Marta about the delayed export job"_s, -1),
        turn(u"g-104"_s, u"What is our retention policy for audit logs?"_s, std::nullopt, std::nullopt, 0),
        turn(u"g-105"_s, u"Translate the onboarding checklist into German"_s),
    };
}

} // namespace

class GatewayViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // Runs pending events and deferred deletions so nothing from one test reaches the next.
    void cleanup() { settle(); }

    void listStates()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        GatewayReviewView view(rig.env());
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(1000, 640);
        view.show();
        // No turns have been served, so the list column shows the empty state.
        QTRY_COMPARE(view.listContent()->isVisible(), true);
        QTRY_VERIFY(showsText(view, u"No proxy turns yet"_s));
        QVERIFY(showsText(view, u"Enable the Gateway in Settings to capture conversations."_s));
        QVERIFY(showsText(view, u"Select a conversation to review"_s));
        QVERIFY(showsText(view, u"Gateway Review"_s));

        // A failed first page with nothing listed is the error state; its retry shows the spinner.
        rig.peer->route("GET", "/v1/proxy/turns", HttpResponse::text("engine busy", 503));
        test::waitForTask(view.state()->reload());
        auto *error = view.listContent()->findChild<ui::ErrorStateView *>();
        QVERIFY(error);
        QVERIFY(showsText(view, u"HTTP 503: engine busy"_s));
        TurnEngine answering(*rig.peer);
        answering.all = numberedTurns(50);
        answering.delay = 200ms;
        QAbstractButton *retry = nullptr;
        // The last button found in the error view is taken as its retry button.
        for (auto *button : error->findChildren<QAbstractButton *>())
            retry = button;
        QVERIFY(retry);
        retry->click();
        // The 200 ms delay leaves time to see the spinner replace the error state.
        QTRY_VERIFY(view.listContent()->findChild<ui::ZelSpinner *>());
        QTRY_COMPARE(view.listContent(), static_cast<QWidget *>(view.list()));
        // 50 rows and the "Load more" row.
        QCOMPARE(view.model()->rowCount(), 51);
        QVERIFY(view.model()->isFooter(50));

        // Refreshing while listed and failing keeps the list, with no error and no spinner.
        rig.peer->route("GET", "/v1/proxy/turns", HttpResponse::text("down", 503));
        test::waitForTask(view.state()->reload());
        QCOMPARE(view.listContent(), static_cast<QWidget *>(view.list()));
        QCOMPARE(view.model()->rowCount(), 51);
    }

    // The list column is the splitter's first widget; requested sizes outside its limits are
    // clamped to listMinimumWidth or listMaximumWidth.
    void splitKeepsTheListBetween280And380()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        GatewayReviewView view(rig.env());
        view.resize(1200, 640);
        view.show();
        QWidget *column = view.splitter()->widget(0);
        QVERIFY(column->width() >= GatewayReviewView::listMinimumWidth);
        QVERIFY(column->width() <= GatewayReviewView::listMaximumWidth);
        view.splitter()->setSizes({900, 300});
        QCOMPARE(column->width(), GatewayReviewView::listMaximumWidth);
        view.splitter()->setSizes({100, 1100});
        QCOMPARE(column->width(), GatewayReviewView::listMinimumWidth);
    }

    // Two quick clicks on "Load more" send one request; an empty next page hides the row.
    void loadMoreRow()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(50);
        GatewayReviewView view(rig.env());
        view.resize(1000, 640);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 51);
        engine.delay = 200ms;
        // Scrolls first so the footer row has a visible rect to click.
        view.list()->scrollToBottom();
        clickRow(view, 50);
        // The footer row reports LoadingRole while the next page is on its way, and the second
        // click sends nothing.
        QVERIFY(view.model()->index(50).data(GatewayTurnModel::LoadingRole).toBool());
        clickRow(view, 50);
        QTRY_VERIFY(!view.state()->loadingMore());
        QCOMPARE(offsetsAsked(*rig.peer), (QList<qint64>{0, 50}));
        // The empty next page removes the footer, leaving the 50 turn rows.
        QCOMPARE(view.model()->rowCount(), 50);
    }

    // While a next page loads, the "Load more" row's spinner turns only while the list is on
    // screen: nothing of the page wakes while it or its window is hidden or minimised.
    void quietOffScreen()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(60);
        QWidget window;
        auto *view = new GatewayReviewView(rig.env(), &window);
        (new QVBoxLayout(&window))->addWidget(view);
        window.resize(1000, 640);
        window.show();
        QTRY_COMPARE(view->model()->rowCount(), 51);
        // A 60 s delay keeps the next page loading through the whole measurement.
        engine.delay = 60s;
        view->state()->loadMore();
        QVERIFY(view->model()->index(50).data(GatewayTurnModel::LoadingRole).toBool());
        settle();
        // Wake-ups are counted with the page on screen and then hidden, and must occur only while
        // it is on screen.
        QCOMPARE(test::wakeUpsOnAndOffScreen(view, 300), test::onScreenOnly);
        QVERIFY(view->state()->loadingMore());
    }

    // A click selects the turn; the detail shows it with its correction; "👍" rates it, and the
    // row badge and the active button change only once the engine accepted.
    void selectAndRate()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = realisticTurns();
        pagetest::ManualClock clock;
        GatewayReviewView view(rig.env(), clock.scheduler());
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(1000, 640);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 5);
        // Badges follow the ratings 1, none and -1 of the first three turns.
        QCOMPARE(badgeAt(view, 0), pages::TurnFormat::Badge::up);
        QCOMPARE(badgeAt(view, 1), pages::TurnFormat::Badge::unrated);
        QCOMPARE(badgeAt(view, 2), pages::TurnFormat::Badge::down);
        QCOMPARE(view.model()->index(3).data(GatewayTurnModel::CostRole).toString(), QString());
        // 0.00213 shows in the row as $0.0021; cost 0 shows nothing.
        QCOMPARE(view.model()->index(1).data(GatewayTurnModel::CostRole).toString(), u"$0.0021"_s);

        clickRow(view, 1);
        QCOMPARE(view.detailContent(), static_cast<QWidget *>(view.detail()));
        QVERIFY(view.model()->index(1).data(GatewayTurnModel::SelectedRole).toBool());
        QVERIFY(!view.model()->index(0).data(GatewayTurnModel::SelectedRole).toBool());
        auto *detail = view.detail();
        QVERIFY(detail->correctionPanel()->isVisibleTo(detail));
        QVERIFY(showsText(*detail, u"Only list customers on the enterprise plan, and include the ticket numbers."_s));
        QVERIFY(showsText(*detail, u"Est. cost: $0.00213"_s));
        QVERIFY(showsText(*detail, u"Which customers asked for SSO last quarter?"_s));
        QVERIFY(!detail->upButton()->isActive() && !detail->downButton()->isActive());

        rig.peer->route("POST", "/v1/proxy/turns/g-102/feedback", HttpResponse::json("{}").after(150ms));
        detail->upButton()->click();
        // Both rating buttons are disabled while the rating is in flight, and the badge and active
        // state stay unchanged until the reply arrives.
        QVERIFY(!detail->upButton()->isEnabled());
        QVERIFY(!detail->downButton()->isEnabled());
        QCOMPARE(badgeAt(view, 1), pages::TurnFormat::Badge::unrated);
        QVERIFY(!detail->upButton()->isActive());
        QTRY_VERIFY(detail->upButton()->isEnabled());
        QCOMPARE(QJsonDocument::fromJson(rig.peer->requests("POST", "/v1/proxy/turns/g-102/feedback").first().body).object(),
                 (QJsonObject{{u"rating"_s, 1}}));
        QCOMPARE(badgeAt(view, 1), pages::TurnFormat::Badge::up);
        QVERIFY(detail->upButton()->isActive());
        QVERIFY(!detail->downButton()->isActive());
        QVERIFY(view.model()->index(1).data(GatewayTurnModel::SelectedRole).toBool());

        // A turn without a correction shows no panel.
        clickRow(view, 3);
        QVERIFY(!detail->correctionPanel()->isVisibleTo(detail));
        // A zero cost gives no cost line in the detail.
        QVERIFY(!showsText(*detail, u"Est. cost: $0.00000"_s));

        // A refused rating shows the toast for 3 s.
        rig.peer->route("POST", "/v1/proxy/turns/g-104/feedback", HttpResponse::text("rating refused", 422));
        detail->downButton()->click();
        QTRY_COMPARE(view.toastText(), u"HTTP 422: rating refused"_s);
        QVERIFY(detail->downButton()->isEnabled());
        QCOMPARE(badgeAt(view, 3), pages::TurnFormat::Badge::unrated);
        // The toast stays for exactly 3000 ms on the manual clock: still there at 2999 ms, gone at
        // 3000 ms.
        clock.advance(2999ms);
        QCOMPARE(view.toastText(), u"HTTP 422: rating refused"_s);
        clock.advance(1ms);
        QCOMPARE(view.toastText(), QString());
    }

    // The user's message, the answer and the correction are shown whole, however long.
    void detailShowsWholeTexts_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("user message") << u"userMessage"_s;
        QTest::newRow("answer") << u"assistantResponse"_s;
        QTest::newRow("correction") << u"correctionText"_s;
    }
    void detailShowsWholeTexts()
    {
        QFETCH(QString, view);
        // 50000 characters of prose, to show that no field is cut short.
        const QString text = test::readingProse(50000);
        model::ProxyTurnRecord turn;
        turn.turnId = u"g-1"_s;
        turn.model = u"gpt-4o"_s;
        // Only the field under test gets the long text; the others stay short.
        turn.userMessage = view == u"userMessage"_s ? text : u"Which customers asked for SSO?"_s;
        turn.assistantResponse = view == u"assistantResponse"_s ? text : u"Acme and Globex."_s;
        turn.correction = view == u"correctionText"_s ? std::optional(text) : std::optional(u"Only Acme."_s);
        pages::TurnDetailView detail;
        detail.resize(700, 600);
        detail.setTurn(turn, std::nullopt);
        detail.show();
        settle();
        auto *shown = detail.findChild<ui::ReadingText *>(view);
        QVERIFY(shown && shown->isVisibleTo(&detail));
        QCOMPARE(shown->text(), text);
    }

    // Leaving the page while its first page, a next page and a rating are on their way.
    void leavingMidLoadIsClean()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = numberedTurns(60);
        // The rating reply is held back 300 ms so that it is still pending when the view is
        // destroyed.
        rig.peer->route("POST", "/v1/proxy/turns/t1/feedback", HttpResponse::json("{}").after(300ms));
        auto view = std::make_unique<GatewayReviewView>(rig.env());
        view->resize(1000, 640);
        view->show();
        QTRY_COMPARE(view->model()->rowCount(), 51);
        engine.delay = 300ms;
        view->state()->reload();
        view->state()->loadMore();
        view->state()->select(view->state()->turns().at(1));
        view->detail()->upButton()->click();
        // Four requests: the first load, the reload, the next page and the rating.
        QVERIFY(rig.peer->waitForRequests(4));
        // The view goes while all three are pending; the 400 ms wait outlasts their 300 ms delays
        // so every reply arrives afterwards.
        view.reset();
        settle();
        QTest::qWait(400);
        settle();
    }

    // Pictures for people to look at: a selected turn holding a correction, light and dark.
    void screenshots()
    {
        PageRig rig;
        TurnEngine engine(*rig.peer);
        engine.all = realisticTurns();
        // Eight more turns, every third one (0, 3 and 6) rated up, for a list of 13 with no footer
        // since it is under 50.
        for (int i = 0; i < 8; ++i)
            engine.all.append(turn(u"g-2"_s + QString::number(i), u"Follow-up question about the roadmap, part "_s + QString::number(i + 1),
                                   i % 3 == 0 ? std::optional<int>(1) : std::nullopt));
        for (bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            GatewayReviewView view(rig.env());
            view.resize(1100, 680);
            view.show();
            QTRY_COMPARE(view.model()->rowCount(), 13);
            clickRow(view, 1);
            QVERIFY(view.detail()->correctionPanel()->isVisibleTo(view.detail()));
            view.state()->flashFeedbackError(u"Can't reach the Olvane server."_s);
            // Waits past the motion length so the toast has finished animating before the grab.
            QTest::qWait(ui::Motion::dismissMs + 60);
            QVERIFY(view.grab().save(test::screenshotFolder() + u"/gateway"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        // Clears the override so the appearance follows the system again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

QTEST_MAIN(GatewayViewTest)
#include "tst_gatewayview.moc"
