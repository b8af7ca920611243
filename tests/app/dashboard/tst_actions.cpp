#include "app/dashboard/PageFactory.h"
#include "app/dashboard/actions/ActionCase.h"
#include "app/dashboard/actions/AssistantActions.h"
#include "app/dashboard/actions/ConnectionsActions.h"
#include "app/dashboard/actions/ImportActions.h"
#include "app/dashboard/actions/LibraryActions.h"
#include "app/dashboard/actions/LifecycleActions.h"
#include "app/dashboard/actions/MemoriesActions.h"
#include "app/dashboard/actions/OperationsActions.h"
#include "app/dashboard/actions/QuickCaptureActions.h"
#include "app/dashboard/actions/SettingsActions.h"
#include "app/dashboard/actions/TeamActions.h"
#include "pages/PageFakes.h"
#include "pages/environment/PageView.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/Modal.h"
#include "ui/UiResources.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace olvane;
using namespace olvane::actiontest;
using namespace Qt::Literals::StringLiterals;

namespace {

QList<ActionCase> allCases()
{
    QList<ActionCase> cases;
    cases += operationsActions();
    cases += importActions();
    cases += libraryActions();
    cases += memoriesActions();
    cases += settingsActions();
    cases += connectionsActions();
    cases += teamActions();
    cases += assistantActions();
    cases += lifecycleActions();
    cases += quickCaptureActions();
    return cases;
}

QString departureName(Departure departure)
{
    switch (departure) {
    case Departure::otherPage: return u"other page"_s;
    case Departure::hideAndShow: return u"hide and show"_s;
    case Departure::otherRow: return u"other row"_s;
    case Departure::reopenWhileRunning: return u"reopened while running"_s;
    case Departure::failsOnPage: return u"engine fails, on the page"_s;
    case Departure::failsAfterLeaving: return u"engine fails, page left"_s;
    }
    return {};
}

bool engineFails(Departure departure)
{
    return departure == Departure::failsOnPage || departure == Departure::failsAfterLeaving;
}

// Whether the page is gone when the action ends. A detail pane built anew is not: the page that
// lists the rows is still there to tell what its pane could not.
bool pageLeft(Departure departure)
{
    return departure == Departure::otherPage || departure == Departure::reopenWhileRunning || departure == Departure::failsAfterLeaving;
}

QList<Departure> departuresOf(const ActionCase &action)
{
    QList<Departure> departures{Departure::otherPage, Departure::hideAndShow};
    if (action.pickAnotherRow)
        departures.append(Departure::otherRow);
    if (!action.endsAtOnce && !action.endsSoon)
        departures.append(Departure::reopenWhileRunning);
    // Local files only: the engine has nothing to refuse.
    if (!action.requests.isEmpty())
        departures += {Departure::failsOnPage, Departure::failsAfterLeaving};
    return departures;
}

QString describe(const QByteArray &method, const QByteArray &target)
{
    return QString::fromUtf8(method + ' ' + target);
}

// Waits until the page's loads ended, so that what the engine receives next is the action's.
void waitForLoads(QWidget *page)
{
    QList<pages::PageView *> views = page->findChildren<pages::PageView *>();
    if (auto *view = qobject_cast<pages::PageView *>(page))
        views.append(view);
    for (pages::PageView *view : views)
        QVERIFY2(QTest::qWaitFor([view] { return !view->pageState()->isLoading(); }, 10000), "the page's loads did not end");
}

// Whether the page passes the check within a few seconds: what it shows may come with a reload.
bool eventually(const PageCheck &check, QWidget *page, pagetest::PageRig &rig)
{
    return QTest::qWaitFor([&] { return check(page, rig); }, 5000);
}

// The window the pages are opened in; a page is made by the row, or is the dashboard's.
class Window
{
public:
    Window(const ActionCase &action, pagetest::PageRig &rig)
        : m_action(action)
        , m_rig(rig)
        , m_layout(new QVBoxLayout(&m_window))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_window.resize(1100, 760);
        // Panels (a memory's detail, a block's editor) show over the pages, as in the dashboard.
        ui::installOverlayAndModalHosts(&m_window);
    }
    ~Window()
    {
        delete m_page;
        // Alerts and panels outlive pages: the next case starts without them.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
    }

    QWidget *page() const { return m_page; }
    QWidget &window() { return m_window; }

    // Opens the action's page, as the user finds it once its loads ended.
    void open()
    {
        m_page = m_action.open ? m_action.open(m_rig, &m_window) : app::buildPage(m_action.page, m_rig.env(), &m_window);
        m_layout->addWidget(m_page);
        m_page->show();
        waitForLoads(m_page);
    }
    // The page's panels are closed (none can be left up while another page is picked), then the page.
    void leave()
    {
        ui::ZELModalCenter::shared().setItems({});
        delete m_page;
        pagetest::settle();
    }

private:
    const ActionCase &m_action;
    pagetest::PageRig &m_rig;
    QWidget m_window;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
};

} // namespace

// Every action of every page finishes whatever the user does next: the engine gets exactly its
// requests, once each, and the user sees how it ended, where they are or in the tray, and only
// there.
class ActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ui::initResources();
        QVERIFY(m_home.isValid());
        test::useTemporaryUserFolders(m_home.path());
        // The engine's data folder and the AI clients' files are the home folder's.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    void actionFinishes_data()
    {
        QTest::addColumn<ActionCase>("action");
        QTest::addColumn<Departure>("departure");
        for (const ActionCase &action : allCases()) {
            for (Departure departure : departuresOf(action)) {
                const QString name = action.name + u" / "_s + departureName(departure);
                QTest::newRow(qPrintable(name)) << action << departure;
            }
        }
    }

    void actionFinishes()
    {
        QFETCH(ActionCase, action);
        QFETCH(Departure, departure);
        if (engineFails(departure))
            QVERIFY2(action.failed, "the row does not say how its page shows a failure");

        // The page opened again must find the action still running, however long building it takes.
        ActionAnswers::shared().reset(departure == Departure::reopenWhileRunning);
        if (action.prepare)
            action.prepare();
        pagetest::PageRig rig;
        if (action.routes)
            action.routes(*rig.peer);
        rig.monitor->comeOnline();

        Window screen(action, rig);
        screen.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window()));
        screen.open();
        if (QTest::currentTestFailed())
            return;

        rig.peer->clearRequests();
        if (engineFails(departure))
            refuse(action.requests, *rig.peer);
        // An action that writes a file may end before start() returns; it still started.
        QSignalSpy started(rig.actions.get(), &pages::ActionContext::started);
        action.start(screen.page(), rig);
        QVERIFY2(!started.isEmpty(), "the action did not start");
        if (!action.endsAtOnce)
            QVERIFY2(!rig.actions->isIdle(), "the action ended before the user could move on");

        moveOn(action, departure, screen, rig);
        if (QTest::currentTestFailed())
            return;
        // Opened again, the page let the held answers go once it showed the action running.
        if (!action.endsAtOnce && !action.endsSoon && departure != Departure::reopenWhileRunning)
            QVERIFY2(!rig.actions->isIdle(), "the action ended before the user moved on");
        // Polled finely: every row waits here, and QTRY's steps would add up over the table.
        QVERIFY2(QTest::qWaitFor([&rig] { return rig.actions->isIdle(); }, 15000), "the action did not end");
        pagetest::settle();

        if (engineFails(departure))
            checkRefused(action, departure, screen, rig);
        else
            checkDone(action, departure, screen, rig);
    }

private:
    static void moveOn(const ActionCase &action, Departure departure, Window &screen, pagetest::PageRig &rig)
    {
        switch (departure) {
        case Departure::otherPage:
        case Departure::failsAfterLeaving: screen.leave(); break;
        case Departure::hideAndShow:
        case Departure::failsOnPage:
            screen.window().hide();
            pagetest::settle();
            screen.window().show();
            break;
        case Departure::otherRow: action.pickAnotherRow(screen.page()); break;
        case Departure::reopenWhileRunning:
            screen.leave();
            screen.open();
            QVERIFY2(!rig.actions->isIdle(), "the action ended before its page was opened again");
            if (action.running) {
                QVERIFY2(eventually(action.running, screen.page(), rig), "the page opened again does not show the action running");
                QVERIFY2(!rig.actions->isIdle(), "the action ended before its page showed it running");
            }
            ActionAnswers::shared().release(*rig.peer);
            break;
        }
    }

    // Exactly the action's requests reached the engine; the tray told only a long action's end
    // after its page was left, as a warning when it ended in a failure, and the page the user finds
    // shows what the action did.
    static void checkDone(const ActionCase &action, Departure departure, Window &screen, pagetest::PageRig &rig)
    {
        QCOMPARE(actionRequests(action, rig), expectedRequests(action));
        const QStringList told = pageLeft(departure) && !action.notice.isEmpty() ? QStringList{action.notice} : QStringList();
        QCOMPARE(rig.actions->notifications, told);
        QCOMPARE(rig.actions->failures, action.endsInFailure ? told : QStringList());
        if (!screen.page())
            screen.open();
        // A page that followed the action reloads when it ended.
        waitForLoads(screen.page());
        QVERIFY2(eventually(action.shown, screen.page(), rig), "the page does not show what the action did");
    }

    // Whatever of the action reached the engine reached it once, and the refusal is told once:
    // on the page that started it, or, with that page gone, in the tray in the row's own sentence,
    // or on the page opened again where the row has none.
    static void checkRefused(const ActionCase &action, Departure departure, Window &screen, pagetest::PageRig &rig)
    {
        const QStringList sent = actionRequests(action, rig);
        QVERIFY2(!sent.isEmpty(), "nothing of the action reached the engine");
        QVERIFY2(isPartOf(sent, expectedRequests(action)), qPrintable(u"sent: "_s + sent.join(u", "_s)));
        if (departure == Departure::failsOnPage) {
            QCOMPARE(rig.actions->notifications, QStringList());
            waitForLoads(screen.page());
            QVERIFY2(eventually(action.failed, screen.page(), rig), "the page does not show that the engine refused the action");
            return;
        }
        const QStringList told = action.refusalNotice.isEmpty() ? QStringList() : QStringList{action.refusalNotice};
        QCOMPARE(rig.actions->notifications, told);
        QCOMPARE(rig.actions->failures, told);
        screen.open();
        if (told.isEmpty())
            QVERIFY2(eventually(action.failed, screen.page(), rig), "the failure is neither in the tray nor on the page opened again");
        if (action.keptAfterFailure)
            QVERIFY2(eventually(action.keptAfterFailure, screen.page(), rig), "the page opened again lost what the action was to store");
    }

    // The action's own requests are refused, after as long as the engine takes to do them.
    static void refuse(const QList<ExpectedRequest> &requests, test::HttpPeer &peer)
    {
        const QByteArray body = engineRefusalBody().toUtf8();
        for (const ExpectedRequest &request : requests)
            peer.route(request.method, request.target, later(test::HttpResponse::json(body, 500)));
    }

    static QStringList expectedRequests(const ActionCase &action)
    {
        QStringList expected;
        for (const ExpectedRequest &request : action.requests)
            expected.append(describe(request.method, request.target));
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    // What reached the engine: every write, and reads the action itself sends (an export's GET);
    // a page's reads (GET, or a lookup sent as a POST) aside.
    static QStringList actionRequests(const ActionCase &action, const pagetest::PageRig &rig)
    {
        const QStringList expected = expectedRequests(action);
        QStringList sent;
        QStringList postReads;
        for (const ExpectedRequest &request : action.postReads)
            postReads.append(describe(request.method, request.target));
        for (const test::HttpRequest &request : rig.peer->requests()) {
            const QString described = describe(request.method, request.target);
            const bool read = request.method == "GET" || readsSentAsPosts.contains(request.path()) || postReads.contains(described);
            if (!read || expected.contains(described))
                sent.append(described);
        }
        std::sort(sent.begin(), sent.end());
        return sent;
    }

    // Whether every request of part is one of whole, no more often than there.
    static bool isPartOf(QStringList part, QStringList whole)
    {
        for (const QString &request : part) {
            if (!whole.removeOne(request))
                return false;
        }
        return true;
    }

    QTemporaryDir m_home;
};

QTEST_MAIN(ActionsTest)
#include "tst_actions.moc"
