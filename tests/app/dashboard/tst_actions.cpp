#include "app/dashboard/PageFactory.h"
#include "app/dashboard/actions/ActionCase.h"
#include "app/dashboard/actions/AssistantActions.h"
#include "app/dashboard/actions/ConnectionsActions.h"
#include "app/dashboard/actions/ImportActions.h"
#include "app/dashboard/actions/LibraryActions.h"
#include "app/dashboard/actions/LifecycleActions.h"
#include "app/dashboard/actions/MemoriesActions.h"
#include "app/dashboard/actions/OperationsActions.h"
#include "app/dashboard/actions/SettingsActions.h"
#include "app/dashboard/actions/TeamActions.h"
#include "pages/PageFakes.h"
#include "pages/environment/PageView.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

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
    return cases;
}

QString departureName(Departure departure)
{
    switch (departure) {
    case Departure::otherPage: return u"other page"_s;
    case Departure::hideAndShow: return u"hide and show"_s;
    case Departure::otherRow: return u"other row"_s;
    }
    return {};
}

QString describe(const test::HttpRequest &request)
{
    return QString::fromUtf8(request.method + ' ' + request.target);
}

// Waits until the page's first loads ended, so that what the engine receives next is the action's.
void waitForLoads(QWidget *page)
{
    QList<pages::PageView *> views = page->findChildren<pages::PageView *>();
    if (auto *view = qobject_cast<pages::PageView *>(page))
        views.append(view);
    for (pages::PageView *view : views)
        QTRY_VERIFY_WITH_TIMEOUT(!view->pageState()->isLoading(), 10000);
}

} // namespace

// Every action of every page finishes whatever the user does next: the engine gets exactly its
// requests, once each, and the user sees how it ended.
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
            QList<Departure> departures{Departure::otherPage, Departure::hideAndShow};
            if (action.pickAnotherRow)
                departures.append(Departure::otherRow);
            for (Departure departure : departures) {
                const QString name = action.name + u" / "_s + departureName(departure);
                QTest::newRow(qPrintable(name)) << action << departure;
            }
        }
    }

    void actionFinishes()
    {
        QFETCH(ActionCase, action);
        QFETCH(Departure, departure);

        if (action.prepare)
            action.prepare();
        pagetest::PageRig rig;
        if (action.routes)
            action.routes(*rig.peer);
        rig.monitor->comeOnline();

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1100, 760);
        QPointer<QWidget> page = app::buildPage(action.page, rig.env(), &window);
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitForLoads(page);

        rig.peer->clearRequests();
        // An action that writes a file may end before start() returns; it still started.
        QSignalSpy started(rig.actions.get(), &pages::ActionContext::started);
        action.start(page, rig);
        QVERIFY2(!started.isEmpty(), "the action did not start");
        if (!action.endsAtOnce)
            QVERIFY2(!rig.actions->isIdle(), "the action ended before the user could move on");

        switch (departure) {
        case Departure::otherPage:
            delete page;
            pagetest::settle();
            break;
        case Departure::hideAndShow:
            window.hide();
            pagetest::settle();
            window.show();
            break;
        case Departure::otherRow: action.pickAnotherRow(page); break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.actions->isIdle(), 15000);
        pagetest::settle();

        // Exactly the action's requests, once each; reads (GET, or a lookup sent as a POST) aside.
        QStringList expected;
        for (const ExpectedRequest &request : action.requests)
            expected.append(QString::fromUtf8(request.method + ' ' + request.target));
        QStringList sent;
        for (const test::HttpRequest &request : rig.peer->requests()) {
            const bool read = request.method == "GET" || readsSentAsPosts.contains(request.path());
            if (!read || expected.contains(describe(request)))
                sent.append(describe(request));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, expected);

        // What it did is seen: on the page, opened again where it was left, or in the tray.
        if (!page) {
            page = app::buildPage(action.page, rig.env(), &window);
            layout->addWidget(page);
            page->show();
            waitForLoads(page);
        }
        QVERIFY2(action.shown(page, rig) || !rig.actions->notifications.isEmpty(),
                 "the outcome is neither on the page nor in a notification");
        delete page;
        pagetest::settle();
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(ActionsTest)
#include "tst_actions.moc"
