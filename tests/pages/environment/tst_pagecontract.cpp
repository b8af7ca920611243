/*
 * Tests the contract between PageState and PageView through a small list page: when it loads
 * (first show, every show, a new online generation), how a failed load is shown (a banner over
 * rows, or an error state with Retry), and that leaving a page cancels its requests. Each test
 * gets a fresh PageRig with a fake HTTP peer and online monitor. It also gets a fresh outcome
 * list, shared with every ListState that makeState builds. That list outlives the pages, so a load
 * ended by a deleted page can still be checked.
 */
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"

#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/PageView.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/UiResources.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::PageState;
using test::HttpResponse;

namespace {

// A small page that lists the comma-separated rows GET /items answers with, written the way a
// real page is: a copy of the request context per load, a QPointer check after every co_await.
class ListState : public PageState
{
public:
    using Outcomes = std::shared_ptr<QList<api::ApiError::Kind>>;

    // Loading and Reconnect pass to PageState unchanged; only the shared outcome list is kept
    // here.
    ListState(const pages::PageEnvironment &environment, Loading loading, Reconnect reconnect, Outcomes outcomes)
        : PageState(environment, loading, reconnect)
        , m_outcomes(std::move(outcomes))
    {
    }

    // Rows decide how a failure shows: with rows, as a banner; with none, as the error state (see
    // failureShownOneWay).
    bool hasContent() const override { return !rows.isEmpty(); }
    QStringList rows;

protected:
    QCoro::Task<> load() override
    {
        // The pointer, request context and outcome list are all taken before the co_await, so
        // nothing after resuming reads a member of a page that may have been deleted.
        QPointer<ListState> self(this);
        const api::RequestContext requests = this->requests();
        const Outcomes outcomes = m_outcomes;
        // A successful reply is logged as Kind::Other, so a failure kind such as Cancelled stands
        // out in the list.
        const auto reply = co_await requests.request(u"/items"_s, "GET");
        // Recorded before the check: the page may be gone, the record is not.
        outcomes->append(reply ? api::ApiError::Kind::Other : reply.error().kind());
        if (!self)
            co_return;
        if (!reply) {
            // For a 500 with body "boom", the message the test expects is "HTTP 500: boom".
            setFailure(ui::humanMessage(reply.error()));
            co_return;
        }
        // An empty body splits to no rows under SkipEmptyParts, so hasContent stays false: the
        // "nothing listed" case.
        rows = QString::fromUtf8(*reply).split(u',', Qt::SkipEmptyParts);
        Q_EMIT changed();
    }

private:
    Outcomes m_outcomes;
};

class ListView : public pages::PageView
{
public:
    // The content is a plain label, because the tests read rows from the state, not from the
    // screen.
    explicit ListView(ListState *state)
        : pages::PageView(state, nullptr)
    {
        setContent(new QLabel(u"rows"_s));
    }
};

} // namespace

class PageContractTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // A new rig and outcome list per test keep routes, request counts and outcomes from carrying
    // across tests.
    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_outcomes = std::make_shared<QList<api::ApiError::Kind>>();
    }
    // settle runs before the rig is dropped, so anything it lets finish still finds the peer and
    // context alive.
    void cleanup()
    {
        pagetest::settle();
        m_rig.reset();
    }

    // A failure while rows are listed is a banner above them; with nothing listed it is the
    // error state, whose Retry loads again.
    void failureShownOneWay_data()
    {
        QTest::addColumn<QByteArray>("firstAnswer");
        QTest::addColumn<bool>("asBanner");
        QTest::newRow("rows listed") << QByteArray("a,b") << true;
        QTest::newRow("nothing listed") << QByteArray("") << false;
    }
    void failureShownOneWay()
    {
        QFETCH(QByteArray, firstAnswer);
        QFETCH(bool, asBanner);
        m_rig->peer->route("GET", "/items", HttpResponse::text(firstAnswer));
        ListView view(makeState(PageState::Loading::onFirstShow, PageState::Reconnect::ignore));
        view.resize(500, 400);
        view.show();
        auto *state = static_cast<ListState *>(view.pageState());
        QTRY_VERIFY(!state->isLoading());

        // The 100 ms delay keeps the reload running while the spinner is checked.
        m_rig->peer->route("GET", "/items", HttpResponse::text("boom", 500).after(100ms));
        auto task = state->reload();
        // Loading with nothing listed shows the spinner, never an empty page.
        if (!asBanner)
            QVERIFY(view.currentView()->findChild<ui::ZelSpinner *>());
        QCoro::waitFor(std::move(task));
        QCOMPARE(*state->failure(), u"HTTP 500: boom"_s);

        auto *banner = view.banner();
        auto *errorState = qobject_cast<ui::ErrorStateView *>(view.currentView());
        QCOMPARE(banner->isVisibleTo(&view), asBanner);
        QCOMPARE(errorState != nullptr, !asBanner);
        if (asBanner) {
            QCOMPARE(*banner->message(), u"HTTP 500: boom"_s);
            // In the banner case, the errorMessage label carries the text and no error state
            // exists anywhere in the view.
            QCOMPARE(view.findChild<QLabel *>(u"errorMessage"_s)->text(), u"HTTP 500: boom"_s);
            QVERIFY(!view.findChild<ui::ErrorStateView *>());
            return;
        }
        QCOMPARE(errorState->findChild<QLabel *>(u"message"_s)->text(), u"HTTP 500: boom"_s);
        m_rig->peer->route("GET", "/items", HttpResponse::text("c"));
        // Retry loads again, and the peer now answers "c", which clears the error state and the
        // banner.
        errorState->findChild<QAbstractButton *>(u"retry"_s)->click();
        QTRY_COMPARE(state->rows, QStringList{u"c"_s});
        pagetest::settle();
        QVERIFY(!qobject_cast<ui::ErrorStateView *>(view.currentView()));
        QVERIFY(!banner->isVisibleTo(&view));
        // Three reloads in all: the first show, the explicit reload and Retry.
        QCOMPARE(state->reloadsStarted(), 3);
    }

    void loadsWhenShown()
    {
        m_rig->peer->route("GET", "/items", HttpResponse::text("a"));
        {
            ListView view(makeState(PageState::Loading::onFirstShow, PageState::Reconnect::ignore));
            QCOMPARE(view.pageState()->reloadsStarted(), 0); // built, not yet shown: nothing sent
            view.show();
            view.hide();
            view.show();
            // Under onFirstShow, the second show starts nothing.
            QCOMPARE(view.pageState()->reloadsStarted(), 1);
            QTRY_VERIFY(!view.pageState()->isLoading());
        }
        // Cleared so the second half sees only its own view's outcome.
        m_outcomes->clear();

        // A page that loads on every show ends the load still running when it is hidden.
        m_rig->peer->route("GET", "/items", HttpResponse::text("a").after(300ms));
        ListView view(makeState(PageState::Loading::onEveryShow, PageState::Reconnect::ignore));
        view.show();
        // The peer's count includes the first view's request, so 2 means this view's GET has
        // arrived.
        QVERIFY(m_rig->peer->waitForRequests(2));
        view.hide();
        QTRY_COMPARE(m_outcomes->size(), 1);
        // Hiding an onEveryShow page cancels its running load, and the load records Cancelled.
        QCOMPARE(m_outcomes->first(), api::ApiError::Kind::Cancelled);
        m_rig->peer->route("GET", "/items", HttpResponse::text("a"));
        view.show();
        // Two: one load per show.
        QCOMPARE(view.pageState()->reloadsStarted(), 2);
        QTRY_COMPARE(static_cast<ListState *>(view.pageState())->rows, QStringList{u"a"_s});
    }

    void reloadsPerOnlineGeneration_data()
    {
        QTest::addColumn<PageState::Reconnect>("reconnect");
        QTest::addColumn<int>("loads");
        // Three loads: the first show, then comeOnline after it, then a new online after going
        // offline. repeatGeneration adds none. Under ignore, only the show's load runs.
        QTest::newRow("asked for") << PageState::Reconnect::reload << 3;
        QTest::newRow("not asked for") << PageState::Reconnect::ignore << 1;
    }
    void reloadsPerOnlineGeneration()
    {
        QFETCH(PageState::Reconnect, reconnect);
        QFETCH(int, loads);
        m_rig->peer->route("GET", "/items", HttpResponse::text("a"));
        ListView view(makeState(PageState::Loading::onFirstShow, reconnect));
        m_rig->monitor->comeOnline(); // before the page is shown: no load of its own
        QCOMPARE(view.pageState()->reloadsStarted(), 0);
        view.show();
        m_rig->monitor->comeOnline();
        m_rig->monitor->repeatGeneration(); // no new generation, no load
        m_rig->monitor->goOffline();
        m_rig->monitor->comeOnline();
        QCOMPARE(view.pageState()->reloadsStarted(), loads);
    }

    // Leaving the page ends its requests as cancelled; a context kept past that sends nothing,
    // and nothing touches the destroyed page (AddressSanitizer watches).
    void leavingCancelsRequests()
    {
        m_rig->peer->route("GET", "/items", HttpResponse::text("a").after(300ms));
        auto *view = new ListView(makeState(PageState::Loading::onFirstShow, PageState::Reconnect::ignore));
        view->show();
        QVERIFY(m_rig->peer->waitForRequests(1));
        // A copy of the page's request context, kept after the view is deleted.
        const api::RequestContext kept = view->pageState()->requests();
        QVERIFY(!kept.cancelled());
        delete view;
        QTRY_COMPARE(m_outcomes->size(), 1);
        QCOMPARE(m_outcomes->first(), api::ApiError::Kind::Cancelled);

        // The copy shares the page's cancellation: a later get fails as Cancelled, and after 50 ms
        // the peer has still seen only the one request.
        QVERIFY(kept.cancelled());
        const auto late = QCoro::waitFor(kept.get<model::HealthResponse>(u"/health"_s));
        QCOMPARE(late.error().kind(), api::ApiError::Kind::Cancelled);
        QTest::qWait(50);
        QCOMPARE(m_rig->peer->requestCount(), 1);
    }

private:
    // Each state is built on the rig's environment and shares the fixture's outcome list.
    ListState *makeState(PageState::Loading loading, PageState::Reconnect reconnect)
    {
        return new ListState(m_rig->env(), loading, reconnect, m_outcomes);
    }

    std::unique_ptr<pagetest::PageRig> m_rig;
    ListState::Outcomes m_outcomes;
};

QTEST_MAIN(PageContractTest)
#include "tst_pagecontract.moc"
