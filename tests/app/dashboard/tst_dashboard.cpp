#include "api/ApiClient.h"
#include "api/ServerMonitor.h"
#include "app/DashboardWindow.h"
#include "app/QuickCaptureState.h"
#include "app/dashboard/DashboardView.h"
#include "app/dashboard/NavItem.h"
#include "app/dashboard/Sidebar.h"
#include "engine/EngineHome.h"
#include "engine/PreferenceNotifier.h"
#include "engine/ServerManager.h"
#include "pages/PageFakes.h"
#include "pages/audit/AuditTrailView.h"
#include "pages/environment/EngineAdapters.h"
#include "pages/onboarding/OnboardingView.h"
#include "pages/overview/OverviewView.h"
#include "pages/settings/SettingsPages.h"
#include "support/HttpPeer.h"
#include "support/ListFocus.h"
#include "support/TabStops.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Clickable.h"
#include "ui/ElidedLabel.h"
#include "ui/Fields.h"
#include "ui/Pointer.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using pagetest::settle;
using namespace olvane::app;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// "Section: Title, Title | Section: …" for the sidebar's grouping of a query.
QString grouping(const QString &query)
{
    // The query is filtered once, and sections and titles are then read from that filtered list in
    // the order Nav gives them. For "ec" the result is "Pipeline: Connections | Memory:
    // Lifecycle". A query with no match gives an empty string, because joining an empty list
    // yields one.
    const QList<NavItem> filtered = Nav::filteredItems(query);
    QStringList parts;
    for (const QString &section : Nav::visibleSections(filtered)) {
        QStringList titles;
        for (NavItem item : Nav::sectionItems(filtered, section))
            titles.append(Nav::title(item));
        parts.append(section + u": "_s + titles.join(u", "_s));
    }
    return parts.join(u" | "_s);
}


// A plain left click with no modifier keys, at a point given in the widget's own coordinates.
void clickAt(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// The tests' stand-in engine under a supervisor of its own, told to answer only after a while,
// with the client pointed at it and a monitor that polls it at a short, fixed pace.
struct SlowStandIn {
    // The port and the start delay are put into the environment here, before any startServer()
    // call, and the destructor removes them so later tests do not inherit them. The client is
    // pointed at the same port that the variable names.
    SlowStandIn(api::ApiClient *client, const QByteArray &startDelayMs, std::chrono::milliseconds poll)
        : api(client)
    {
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(port));
        qputenv("OLVANE_STANDIN_START_DELAY_MS", startDelayMs);
        // The engine's data folder is created under the temporary home ahead of any start, so the
        // server finds it in place.
        QDir().mkpath(home.olvaneDir());
        server.setServerBinaryPath(test::standInEnginePath());
        api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(port));
        monitor.setSleeper([poll](std::chrono::milliseconds) -> QCoro::Task<> { co_await QCoro::sleepFor(poll); });
    }
    // The server is shut down before it is detached from the client. The client must also let go
    // of it here, because the ServerManager member is destroyed with this struct while the client
    // lives on in the rig.
    ~SlowStandIn()
    {
        server.shutdownNow();
        api->setServerManager(nullptr);
        qunsetenv("OLVANE_STANDIN_PORT");
        qunsetenv("OLVANE_STANDIN_START_DELAY_MS");
    }
    // The delays and grace periods are cut to fractions of a second so that starting and stopping
    // fit within the tests' wait limits.
    static engine::ServerTimings timings()
    {
        engine::ServerTimings fast;
        fast.runningDelay = 50ms;
        fast.statusInterval = 100ms;
        fast.stopGrace = 500ms;
        fast.quitGrace = 500ms;
        return fast;
    }

    // Members are built in the order they are declared, and each depends on one above it: home
    // reads folder's path, server takes home, monitor takes api, and reachability takes monitor's
    // address. Reordering them would hand a member an object that is not built yet.
    api::ApiClient *api;
    const quint16 port = test::freeLocalPort();
    QTemporaryDir folder;
    const engine::EngineHome home{folder.path()};
    engine::ServerManager server{home, timings()};
    api::ServerMonitor monitor{api};
    pages::EngineReachability reachability{&monitor};
};

} // namespace

// Each private slot builds its own views on the fresh rig from init(). Onboarding and launch state
// live in QSettings, which init() clears.
class DashboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The organization and application names decide which store a default-constructed QSettings
    // reads and writes, so every QSettings() below shares the same test store.
    void initTestCase()
    {
        ui::initResources();
        QVERIFY(m_home.isValid());
        test::useTemporaryUserFolders(m_home.path());
        QCoreApplication::setOrganizationName(u"OlvaneTest"_s);
        QCoreApplication::setApplicationName(u"dashboard"_s);
    }

    // The 503 answer on /health makes the engine start out unreachable. Tests that need a healthy
    // engine route /health again with serveEngine() or the serve lambda.
    void init()
    {
        QSettings().clear();
        m_rig = std::make_unique<pagetest::PageRig>();
        m_rig->peer->route("GET", "/health", test::HttpResponse::text("down", 503));
    }
    // settle() runs before the rig is reset, so whatever it processes still finds the rig's
    // client, monitor and outbox alive.
    void cleanup()
    {
        settle();
        m_rig.reset();
    }

    // Each row pairs a raw query with the grouping string expected from grouping().
    void navigationFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // The full listing for an empty query. Settings has a NavItem but is never listed among
        // the sections.
        const QString all = u"Workspace: Overview, Assistant, Knowledge Graph | "
                            "Memory: Memories, Library, Memory Blocks, Entities, Audit Trail, Lifecycle | "
                            "Identity: Profiles, Tenants | "
                            "Pipeline: Webhooks, Connections, Prompt, Router, Gateway, Fine-tuning, Import | "
                            "System: Workers, Models"_s;
        QTest::newRow("empty") << QString() << all;
        QTest::newRow("blanks and tabs") << u"  \t "_s << all;
        QTest::newRow("capitals") << u"LIBRARY"_s << u"Memory: Library"_s;
        QTest::newRow("section name") << u"memory"_s
                                      << u"Memory: Memories, Library, Memory Blocks, Entities, Audit Trail, Lifecycle"_s;
        QTest::newRow("settings not listed") << u"system"_s << u"System: Workers, Models"_s;
        // "sett" matches only Settings, which is not listed, so the grouping comes out empty even
        // though filteredItems is not empty (see titles()).
        QTest::newRow("only settings") << u"sett"_s << QString();
        // Sections follow the order of their first match, so Pipeline comes before Memory here
        // although Memory comes first in the full listing.
        QTest::newRow("pipeline above memory") << u"ec"_s << u"Pipeline: Connections | Memory: Lifecycle"_s;
        // Only the ends of the query are trimmed, and the inner blank must match the title's own
        // space.
        QTest::newRow("inner blank counts") << u" audit trail "_s << u"Memory: Audit Trail"_s;
        // No-break and ideographic spaces count as blanks at the ends, while the trailing line
        // break in the next row is kept and so matches nothing.
        QTest::newRow("no-break spaces trimmed") << u"\u00a0graph\u3000"_s << u"Workspace: Knowledge Graph"_s;
        QTest::newRow("line break kept") << u"graph\n"_s << QString();
        QTest::newRow("run together") << u"audittrail"_s << QString();
        QTest::newRow("graph") << u"graph"_s << u"Workspace: Knowledge Graph"_s;
        QTest::newRow("nothing") << u"zzz"_s << QString();
    }
    // Compares the whole grouping string, so both the order of sections and the order of titles
    // within each section are checked.
    void navigationFilter()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(grouping(query), expected);
    }

    // There are 21 items, one more than the 20 sidebar rows, because Settings has no row.
    // fromTitle matches the exact title only: a lowercase title or one with a trailing space gives
    // nullopt, and each title round-trips to its own item.
    void titles()
    {
        QCOMPARE(Nav::allItems().size(), 21);
        QCOMPARE(Nav::fromTitle(u"Knowledge Graph"_s), std::optional(NavItem::galaxy));
        QCOMPARE(Nav::fromTitle(u"Library"_s), std::optional(NavItem::pages));
        QCOMPARE(Nav::fromTitle(u"Import"_s), std::optional(NavItem::importer));
        QCOMPARE(Nav::fromTitle(u"settings"_s), std::nullopt);
        QCOMPARE(Nav::fromTitle(u"Overview "_s), std::nullopt);
        for (NavItem item : Nav::allItems())
            QCOMPARE(Nav::fromTitle(Nav::title(item)), std::optional(item));
        QCOMPARE(Nav::filteredItems(u"sett"_s), QList<NavItem>{NavItem::settings});
    }

    // setPendingNavigation acts only when the value is an exact title. It then selects that page
    // and clears the field, so setting the same title again is a new change. A value that is not a
    // title stays in the field and leaves the selection alone, and setting that same value again
    // is not a change.
    void pendingNavigation()
    {
        onboard();
        DashboardView view(env());
        view.show();
        QCOMPARE(view.state()->selection(), NavItem::overview);

        m_rig->api->setPendingNavigation(u"Settings"_s);
        QCOMPARE(view.state()->selection(), NavItem::settings);
        QVERIFY(m_rig->api->pendingNavigation().isEmpty());
        QVERIFY(qobject_cast<pages::SettingsView *>(view.currentPage()));

        view.state()->select(NavItem::overview);
        m_rig->api->setPendingNavigation(u"Settings"_s); // again: the field went from empty to the title
        QCOMPARE(view.state()->selection(), NavItem::settings);

        view.state()->select(NavItem::overview);
        m_rig->api->setPendingNavigation(u"settings"_s);
        QCOMPARE(m_rig->api->pendingNavigation(), u"settings"_s);
        QCOMPARE(view.state()->selection(), NavItem::overview);
        m_rig->api->setPendingNavigation(u"settings"_s); // the same value again is no change
        QCOMPARE(m_rig->api->pendingNavigation(), u"settings"_s);

        m_rig->api->setPendingNavigation(u"Knowledge Graph"_s);
        QCOMPARE(view.state()->selection(), NavItem::galaxy);
        QVERIFY(m_rig->api->pendingNavigation().isEmpty());
    }

    // A title placed in the field before the view exists is not consumed when the shell appears.
    // The view opens on Overview and the field keeps "Memories".
    void titleWaitingBeforeShellIsLeftAlone()
    {
        m_rig->api->setPendingNavigation(u"Memories"_s);
        onboard();
        DashboardView view(env());
        view.show();
        QCOMPARE(view.state()->selection(), NavItem::overview);
        QCOMPARE(m_rig->api->pendingNavigation(), u"Memories"_s);
    }

    // Every reconnection starts one flush; the generation the shell found does not.
    void flushPerReconnection()
    {
        // The monitor is already online when the view is built, so that first generation starts
        // the monitor once and flushes nothing. Each offline-then-online round adds one flush (1,
        // then 2), and repeatGeneration, which reports a generation again, adds none.
        m_rig->monitor->comeOnline();
        onboard();
        DashboardView view(env());
        view.show();
        QCOMPARE(m_rig->monitor->starts, 1);
        QCOMPARE(m_rig->outbox->flushes, 0);
        for (int round = 1; round <= 2; ++round) {
            m_rig->monitor->goOffline();
            m_rig->monitor->comeOnline();
            QCOMPARE(m_rig->outbox->flushes, round);
        }
        m_rig->monitor->repeatGeneration();
        QCOMPARE(m_rig->outbox->flushes, 2);
        QCOMPARE(view.state()->flushesStarted(), 2);
    }

    // The same against the engine client's own monitor: the engine goes down and comes back twice.
    void flushPerReconnectionOfTheEngine()
    {
        // serve() swaps the /health answer between a healthy JSON body and 503. The real
        // ServerMonitor below polls every 10 ms, so each swap is seen quickly.
        auto &peer = *m_rig->peer;
        const auto serve = [&peer](bool up) {
            peer.route("GET", "/health",
                       up ? test::HttpResponse::json(R"({"status":"ok","version":"1","uptime_secs":1,)"
                                                     R"("storage":{"memories_count":0,"entities_count":0,"events_count":0}})")
                          : test::HttpResponse::text("down", 503));
        };
        api::ServerMonitor monitor(m_rig->api.get());
        monitor.setSleeper([](std::chrono::milliseconds) { return QCoro::sleepFor(10ms); });
        pages::EngineReachability reachability(&monitor);
        onboard();
        // A hand-built environment in which the test's own reachability replaces the rig's
        // monitor, so the footer follows the real monitor's polls.
        DashboardView view({m_rig->api.get(), &reachability, m_rig->outbox.get(), nullptr, nullptr, nullptr, nullptr});
        view.show();
        QCOMPARE(view.state()->footerStatus().label, u"Inactive"_s);
        // Each round brings the engine up and down once, and the outbox must be flushed once per
        // round, so the counts are 1, then 2.
        for (int round = 1; round <= 2; ++round) {
            serve(true);
            QTRY_VERIFY(monitor.reachable());
            QCOMPARE(view.state()->footerStatus().label, u"Active"_s);
            QTRY_COMPARE(m_rig->outbox->flushes, round);
            serve(false);
            QTRY_VERIFY(!monitor.reachable());
        }
        // 100 ms is about ten polls at 10 ms each while the engine is down. None of them may flush
        // or raise the online generation.
        QTest::qWait(100); // further polls while down change nothing
        QCOMPARE(m_rig->outbox->flushes, 2);
        QCOMPARE(monitor.onlineGeneration(), 2);
    }

    // Three cases share one settings store, in order. First run: the wizard shows and the launch
    // counts at once. An existing installation: the shell shows at once. The onboarded key set
    // false by hand: the wizard shows, and each PreferenceNotifier change of the key switches
    // between wizard and shell in the live view.
    void onboardingGate()
    {
        // First run: the wizard, and the dashboard counts as launched at once.
        m_rig->api->setFirstRun(true);
        m_rig->api->setAdminToken(u"token"_s);
        {
            QVERIFY(!QSettings().contains(DashboardState::onboardedKey));
            DashboardView view(env());
            QVERIFY(!view.showsShell());
            view.show();
            QVERIFY(!view.showsShell());
            QVERIFY(view.state()->hasEverLaunched());
            // The monitor does not start while the wizard shows. It starts once, when finishing
            // the wizard brings up the shell.
            QCOMPARE(m_rig->monitor->starts, 0);
            // The wizard's "Enter Olvane" hands the end to the dashboard.
            auto *wizard = qobject_cast<pages::OnboardingView *>(view.onboarding());
            QVERIFY(wizard);
            wizard->state()->finish();
            QVERIFY(view.showsShell());
            QCOMPARE(view.state()->selection(), NavItem::overview);
            QVERIFY(qobject_cast<pages::OverviewView *>(view.currentPage()));
            QCOMPARE(m_rig->monitor->starts, 1);
        }
        {
            // A second view opens straight on the shell, because finishing the wizard stored the
            // onboarded state in settings.
            DashboardView next(env());
            next.show();
            QVERIFY(next.showsShell());
        }

        // An existing installation with a token skips the wizard on its first launch.
        QSettings().clear();
        m_rig->api->setFirstRun(false);
        {
            DashboardView view(env());
            view.show();
            QVERIFY(view.showsShell());
            QVERIFY(view.state()->onboarded());
            QVERIFY(view.state()->hasEverLaunched());
        }

        // The settings page turned the wizard back on: it shows whatever the token.
        QSettings().setValue(DashboardState::onboardedKey, false);
        DashboardView view(env());
        view.show();
        QVERIFY(!view.showsShell());
        QSettings().setValue(DashboardState::onboardedKey, true);
        Q_EMIT engine::PreferenceNotifier::instance()->changed(DashboardState::onboardedKey);
        QVERIFY(view.showsShell());
        QSettings().setValue(DashboardState::onboardedKey, false);
        Q_EMIT engine::PreferenceNotifier::instance()->changed(DashboardState::onboardedKey);
        QVERIFY(!view.showsShell());
    }

    // The first Overview page is deleted when Audit is selected, which the QPointer shows by going
    // null. The Overview built next starts with no health, and its new load fails against the 503
    // from init().
    void pagesAreRebuiltOnEverySwitch()
    {
        onboard();
        DashboardView view(env());
        view.resize(1100, 800);
        view.show();
        QPointer<QWidget> first = view.currentPage();
        QVERIFY(qobject_cast<pages::OverviewView *>(first));
        view.state()->select(NavItem::audit);
        QVERIFY(first.isNull());
        QVERIFY(qobject_cast<pages::AuditTrailView *>(view.currentPage()));
        view.state()->select(NavItem::overview);
        auto *again = qobject_cast<pages::OverviewView *>(view.currentPage());
        QVERIFY(again);
        QVERIFY(!again->state()->health());
        QTRY_VERIFY(again->state()->failure()); // it loads again
    }

    // Every page is built from the shell, starts its loads and is left before or after they end, with
    // an engine that answers (mostly 404 for what it does not serve) and with none at all.
    void everyPageOpensAndIsLeft()
    {
        // Two rounds. The first serves a healthy engine. The second points the client at a free
        // local port where nothing listens, so every load fails to connect.
        onboard();
        for (const bool engineUp : {true, false}) {
            if (engineUp)
                serveEngine();
            else
                m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
            DashboardView view(env());
            view.resize(1180, 820);
            view.show();
            // With a wait of 0, each page is left while its loads are still running. With a wait
            // of 150 ms, most loads have answered before the page is left.
            for (const int wait : {0, 150}) {
                for (NavItem item : Nav::allItems()) {
                    view.state()->select(item);
                    QVERIFY(view.currentPage());
                    QTest::qWait(wait);
                }
            }
            view.state()->select(NavItem::overview);
            settle();
        }
    }

    // 20 rows for the 21 items, since Settings has no row.
    void sidebar()
    {
        onboard();
        DashboardView view(env());
        view.resize(1100, 800);
        view.show();
        Sidebar *bar = view.sidebar();
        QCOMPARE(bar->rows().size(), 20);
        SidebarRow *models = nullptr;
        for (SidebarRow *row : bar->rows())
            if (row->label() == u"Models"_s)
                models = row;
        clickAt(models, models->rect().center());
        QCOMPARE(view.state()->selection(), NavItem::models);
        settle();

        // The footer's status part opens nothing; the rest of it opens Settings, which has no row.
        SidebarUserBlock *footer = bar->footer();
        // The footer is split in two: a click on its status part changes nothing, and a click near
        // its left edge opens Settings. Settings has no row, so no row may then look active.
        clickAt(footer, footer->statusRect().center());
        QCOMPARE(view.state()->selection(), NavItem::models);
        clickAt(footer, QPoint(20, footer->height() / 2));
        QCOMPARE(view.state()->selection(), NavItem::settings);
        settle();
        for (SidebarRow *row : bar->rows())
            QVERIFY(!row->isActive());

        // Search through the field; collapsing keeps the query and the rail lists the matches.
        // Typing shows and hides the rows it has: the list is not built again per keystroke.
        const QList<SidebarRow *> allRows = bar->rows();
        // Typing "sett" leaves no rows, because Settings has none. After select-all and Backspace
        // the list must hold the very same row objects as before, which shows that filtering hides
        // and shows rows rather than building new ones.
        bar->searchField()->field()->setText(QString());
        QTest::keyClicks(bar->searchField()->field(), u"sett"_s);
        QCOMPARE(view.state()->navQuery(), u"sett"_s);
        settle();
        QVERIFY(bar->rows().isEmpty());
        QTest::keyClick(bar->searchField()->field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->searchField()->field(), Qt::Key_Backspace);
        settle();
        QCOMPARE(bar->rows(), allRows);
        QTest::keyClicks(bar->searchField()->field(), u"sett"_s);
        settle();
        QVERIFY(bar->footer()->isVisible());
        // While the sidebar is collapsed, the rail shows only the matching row, named by its
        // tooltip. The width moves between the two sizes over time, hence QTRY, and the query
        // survives collapsing and expanding.
        view.state()->setNavQuery(u"graph"_s);
        view.state()->setSidebarVisible(false);
        settle();
        QCOMPARE(bar->rows().size(), 1);
        QCOMPARE(bar->rows().first()->toolTip(), u"Knowledge Graph"_s);
        QTRY_COMPARE(bar->width(), Sidebar::collapsedWidth);
        view.state()->setSidebarVisible(true);
        QTRY_COMPARE(bar->width(), Sidebar::expandedWidth);
        QCOMPARE(bar->searchField()->field()->text(), u"graph"_s);
    }

    // The sidebar lists the sections of a search in the order of their first match, and the
    // arrows and Tab walk the rows in that order.
    void searchOrdersSectionsByTheirFirstMatch()
    {
        onboard();
        DashboardView view(env());
        view.resize(1100, 800);
        view.show();
        Sidebar *bar = view.sidebar();
        // "ec" matches Connections (Pipeline) before Lifecycle (Memory), as in the data rows
        // above.
        view.state()->setNavQuery(u"ec"_s);
        settle();
        // Keeps the widgets visible within the bar and sorts them by their top edge in the bar's
        // coordinates, because findChildren returns them in creation order, not in the order they
        // are laid out.
        const auto topToBottom = [bar](QList<QWidget *> widgets) {
            QList<QWidget *> shown;
            for (QWidget *widget : widgets)
                if (widget->isVisibleTo(bar))
                    shown.append(widget);
            std::sort(shown.begin(), shown.end(),
                      [bar](QWidget *a, QWidget *b) { return a->mapTo(bar, QPoint()).y() < b->mapTo(bar, QPoint()).y(); });
            return shown;
        };
        QStringList captions;
        for (QWidget *caption : topToBottom(bar->findChildren<QWidget *>(u"sectionCaption"_s)))
            captions.append(static_cast<QLabel *>(caption)->text());
        QCOMPARE(captions, (QStringList{u"PIPELINE"_s, u"MEMORY"_s}));
        QStringList labels;
        for (QWidget *row : topToBottom(bar->findChildren<QWidget *>()))
            if (auto *sidebarRow = qobject_cast<SidebarRow *>(row))
                labels.append(sidebarRow->label());
        QCOMPARE(labels, (QStringList{u"Connections"_s, u"Lifecycle"_s}));
        QCOMPARE(bar->rows().size(), 2);
        QCOMPARE(bar->rows().first()->label(), u"Connections"_s);

        // The window must be active for key clicks to move focus. Down goes from Connections to
        // Lifecycle, Tab from the last row goes to the footer, and two Backtabs from the footer
        // come back to the first match, Connections.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        bar->rows().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(static_cast<SidebarRow *>(QApplication::focusWidget())->label(), u"Lifecycle"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bar->footer());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(static_cast<SidebarRow *>(QApplication::focusWidget())->label(), u"Connections"_s);
        // The sidebar with this search is saved as an image in the test's screenshot folder.
        QVERIFY(bar->grab().save(olvane::test::screenshotFolder(QStringLiteral("dashboard")) + QStringLiteral("/sidebar-search-ec.png")));

        // An empty query brings back the usual order.
        view.state()->setNavQuery(QString());
        // With the query cleared, the rows return to the order of the full listing, from Overview
        // to Models.
        settle();
        QCOMPARE(bar->rows().first()->label(), u"Overview"_s);
        QCOMPARE(bar->rows().last()->label(), u"Models"_s);
    }

    // The footer changes in place when the engine's status changes: the same block, still right
    // after the last row in the Tab order, whatever page is shown.
    void footerKeepsItsPlaceInTheTabOrder()
    {
        // The QPointer would go null if the footer were deleted and rebuilt. The loop checks that
        // it stays the same object through online, offline and online again, and that Tab from the
        // last row still lands on it each time.
        onboard();
        serveEngine();
        m_rig->monitor->goOffline();
        DashboardView view(env());
        view.resize(1360, 860);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        Sidebar *bar = view.sidebar();
        QPointer<SidebarUserBlock> footer = bar->footer();
        QCOMPARE(view.state()->footerStatus().label, u"Inactive"_s);
        for (const bool online : {true, false, true}) {
            if (online)
                m_rig->monitor->comeOnline();
            else
                m_rig->monitor->goOffline();
            settle();
            QVERIFY(footer);
            QCOMPARE(bar->footer(), footer.data());
            QCOMPARE(view.state()->footerStatus().label, online ? u"Active"_s : u"Inactive"_s);
            SidebarRow *last = bar->rows().last();
            last->setFocus(Qt::TabFocusReason);
            QTest::keyClick(last, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), footer.data());
        }
        // Collapsing and expanding keep it too.
        footer->setFocus(Qt::TabFocusReason);
        view.state()->setSidebarVisible(false);
        settle();
        QCOMPARE(bar->footer(), footer.data());
        view.state()->setSidebarVisible(true);
        settle();
        SidebarRow *last = bar->rows().last();
        last->setFocus(Qt::TabFocusReason);
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), footer.data());
    }

    // The shell from the keyboard alone: Tab reaches the collapse button, the search, the rows
    // and the footer, never a bare scroll area; arrows move between rows; Return and Space open
    // a page; the focused row shows the kit's focus ring.
    void keyboardReachesEveryPage()
    {
        onboard();
        // A free port with nothing listening, so no page receives data while focus is walked.
        m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
        DashboardView view(env());
        view.resize(1360, 860);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        settle();
        Sidebar *bar = view.sidebar();

        QList<QWidget *> stops;
        // Tab is pressed until focus comes back to a widget already seen. The limit of 40 ends the
        // walk even if the cycle is longer, and each stop must not be a scroll area.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(!qobject_cast<QAbstractScrollArea *>(focus), focus->metaObject()->className());
            if (stops.contains(focus))
                break;
            stops.append(focus);
        }
        // stops holds non-const pointers, so the const widget is cast only to look it up.
        const auto reached = [&stops](const QWidget *widget) { return stops.contains(const_cast<QWidget *>(widget)); };
        auto *collapse = bar->findChild<ui::ZELIconButton *>();
        QVERIFY(collapse && reached(collapse));
        QVERIFY(reached(bar->searchField()->field()));
        QVERIFY(reached(bar->footer()));
        for (SidebarRow *row : bar->rows())
            QVERIFY2(reached(row), qPrintable(row->label()));
        // Beyond the widgets the walk reached, no scroll area in the view may accept Tab focus at
        // all.
        const QList<QAbstractScrollArea *> areas = view.findChildren<QAbstractScrollArea *>();
        QVERIFY(!areas.isEmpty());
        for (QAbstractScrollArea *area : areas)
            QVERIFY2(!(area->focusPolicy() & Qt::TabFocus), qPrintable(area->objectName()));

        // Arrows between rows; Return and Space open the focused row's page.
        SidebarRow *first = bar->rows().first();
        // The bar is grabbed before and after focusing the first row, with a short wait so the
        // ring is painted. Any difference between the two grabs counts as the focus ring showing.
        const QImage before = bar->grab().toImage();
        first->setFocus(Qt::TabFocusReason);
        settle();
        QTest::qWait(50);
        const QImage ringed = bar->grab().toImage();
        QVERIFY(ringed != before); // the focus ring shows
        QVERIFY(ringed.save(olvane::test::screenshotFolder(QStringLiteral("dashboard")) + QStringLiteral("/sidebar-focus-ring.png")));
        QTest::keyClick(first, Qt::Key_Down);
        // Return on the second row selects the page its label names, Up goes back to the first
        // row, and Space selects Overview.
        SidebarRow *second = bar->rows().at(1);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(view.state()->selection(), *Nav::fromTitle(second->label()));
        QTest::keyClick(second, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(view.state()->selection(), NavItem::overview);

        // The last row lies below the fold at 860 pt: the list scrolls to it.
        SidebarRow *last = bar->rows().last();
        auto *list = bar->findChild<QScrollArea *>(u"sidebarList"_s);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(list->verticalScrollBar()->isVisible());
        last->setFocus(Qt::TabFocusReason);
        settle();
        const QRect shown(last->mapTo(list->viewport(), QPoint()), last->size());
        QVERIFY(list->viewport()->rect().contains(shown));
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(view.state()->selection(), *Nav::fromTitle(last->label()));

        // The footer opens Settings from the keyboard too.
        bar->footer()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar->footer(), Qt::Key_Return);
        QCOMPARE(view.state()->selection(), NavItem::settings);
    }

    // No page stops the keyboard on a container: each scroll area in it is a list or a text
    // worked in itself, or passes Tab on to the controls it holds. A list that takes Tab is named,
    // has rows to act on and shows where the keyboard is; a read-only list takes no focus.
    void noPageStopsTheKeyboardOnAContainer()
    {
        // Visits every page and collects both kinds of keyboard stop into a single list, prefixed
        // with the page's title. The test then fails once, listing them all, instead of stopping
        // at the first page.
        onboard();
        serveEngine();
        DashboardView view(env());
        view.resize(1180, 820);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QStringList stops;
        for (NavItem item : Nav::allItems()) {
            view.state()->select(item);
            QTest::qWait(100);
            settle();
            for (const QString &stop : test::containerTabStops(view.currentPage()))
                stops.append(Nav::title(item) + u": "_s + stop);
            for (const QString &stop : test::silentListStops(view.currentPage()))
                stops.append(Nav::title(item) + u": "_s + stop);
        }
        QVERIFY2(stops.isEmpty(), qPrintable(stops.join(u"\n"_s)));
    }

    // The dark appearance: the sidebar's search placeholder is readable on its field.
    void darkSearchPlaceholderIsVisible()
    {
        // The scope guard clears the dark override on every way out, including an early return
        // from a failed QVERIFY.
        onboard();
        ui::Appearance::instance().setOverride(true);
        const auto restore = qScopeGuard([] { ui::Appearance::instance().setOverride(std::nullopt); });
        DashboardView view(env());
        view.resize(1100, 800);
        view.show();
        settle();
        QLineEdit *field = view.sidebar()->searchField()->field();
        QVERIFY(field->text().isEmpty());
        // The field as it sits in its chrome: the pill's fill behind the placeholder.
        QWidget *chrome = view.sidebar()->searchField();
        // The whole search chrome is grabbed and then cropped to the field's rectangle, so the
        // pill's fill lies behind the placeholder as on screen.
        const QImage whole = chrome->grab().toImage();
        const QImage image = whole.copy(QRect(field->mapTo(chrome, QPoint()), field->size()));
        const QColor fill = ui::ZEL::bgPill.resolve(field);
        // The largest gray-level difference between any pixel and the pill's fill, on the 0–255
        // scale. For a fill at gray 40 with placeholder pixels at gray 110, strongest is 70, which
        // passes the bar of 60.
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - qGray(fill.rgb())));
        QVERIFY(image.save(olvane::test::screenshotFolder(QStringLiteral("dashboard")) + QStringLiteral("/search-field-dark.png")));
        QVERIFY2(strongest > 60, qPrintable(QString::number(strongest)));
    }

    // A capture saved from the quick-capture panel shows on the open overview without leaving it.
    void savedCaptureShowsOnTheOverview()
    {
        onboard();
        serveEngine();
        DashboardView view(env());
        view.resize(1180, 1000);
        view.show();
        auto *page = qobject_cast<pages::OverviewView *>(view.currentPage());
        // A breakdown sample of 9 matches the nine memories that serveEngine routes, so the
        // overview has loaded before the capture is made.
        QTRY_COMPARE(page->state()->breakdownSample().size(), 9);
        QTRY_VERIFY(!page->state()->isLoading());
        // The reload count taken before the capture is the baseline. The capture must then add
        // exactly one reload.
        const int loads = page->state()->reloadsStarted();

        m_rig->peer->route("POST", "/v1/memories", test::HttpResponse::json(R"({"id":"m10"})", 201));
        // The recent-memories route is replaced with a single item. recentMemories shrinks to one
        // only if the overview reloads after the save.
        m_rig->peer->route("GET", "/v1/memories?limit=6&recent=true",
                           test::HttpResponse::json(R"([{"id":"m10","content":"Captured just now","memory_type":"episodic",)"
                                                    R"("lifecycle":"active","importance":0.5,"evergreen":false,"tags":[],"space":"session",)"
                                                    R"("created_at":"2026-01-02T00:00:00Z"}])"));
        QuickCaptureState capture(m_rig->api.get(), m_rig->actions.get(), false);
        capture.setText(u"Captured just now"_s);
        QVERIFY(capture.save());
        QTRY_VERIFY(capture.isSaved());
        QTRY_COMPARE(page->state()->reloadsStarted(), loads + 1);
        QTRY_COMPARE(page->state()->recentMemories().size(), 1);
        QCOMPARE(page->state()->recentMemories().first().content, u"Captured just now"_s);
    }

    // The label and color follow the monitor alone: red Inactive before it comes online, green
    // Active once it does.
    void footerStatus()
    {
        DashboardState state(env());
        QCOMPARE(state.footerStatus(), (FooterStatus{u"Inactive"_s, ui::ZEL::errorRed}));
        m_rig->monitor->comeOnline();
        QCOMPARE(state.footerStatus(), (FooterStatus{u"Active"_s, ui::ZEL::okGreen}));
    }

    // As at start-up: the dashboard is built before the client is handed its supervisor, and a
    // slow engine reads "Starting" until the monitor hears from it.
    void footerStartingWithTheSupervisorHandedOverLater()
    {
        SlowStandIn standIn(m_rig->api.get(), "1500", 100ms);
        auto &server = standIn.server;
        auto &reachability = standIn.reachability;
        pages::PageEnvironment environment = env();
        environment.monitor = &reachability;
        DashboardState state(environment);
        Sidebar bar(state);
        bar.resize(Sidebar::expandedWidth, 500);
        bar.show();
        QSignalSpy footer(&state, &DashboardState::footerChanged);
        m_rig->api->setServerManager(&server);
        state.shellShown();
        server.startServer();
        QTRY_COMPARE(state.footerStatus(), (FooterStatus{u"Starting"_s, ui::ZEL::warnAmber}));
        QVERIFY(!footer.isEmpty());
        settle();
        QVERIFY(bar.grab().toImage().save(olvane::test::screenshotFolder(QStringLiteral("dashboard")) + QStringLiteral("/footer-starting.png")));
        QTRY_COMPARE_WITH_TIMEOUT(state.footerStatus(), (FooterStatus{u"Active"_s, ui::ZEL::okGreen}), 10000);
    }

    // The application's own engine takes 5 s to answer: while it starts, the overview's banner
    // says so (as the footer does), offers no second start and reports no failure; then it runs.
    void overviewWhileTheEngineStartsSlowly()
    {
        SlowStandIn standIn(m_rig->api.get(), "5000", 200ms);
        auto &server = standIn.server;
        m_rig->api->setServerManager(&server);
        QObject seams;
        const pages::PageEnvironment environment =
            pages::applicationEnvironment(m_rig->api.get(), &standIn.reachability, m_rig->outbox.get(), &seams);

        onboard();
        QElapsedTimer clock;
        clock.start();
        server.startServer();
        DashboardView view(environment);
        view.resize(1180, 820);
        view.show();
        auto *page = qobject_cast<pages::OverviewView *>(view.currentPage());
        QVERIFY(page);
        QTRY_COMPARE(view.state()->footerStatus().label, u"Starting"_s);
        // The overview must have finished at least one load, so the banner reflects a load that
        // ended rather than the page's first state.
        QTRY_VERIFY(page->state()->reloadsStarted() >= 1 && !page->state()->isLoading());
        QTest::qWait(std::max<int>(0, 2500 - int(clock.elapsed())));
        settle();
        QVERIFY2(clock.elapsed() < 4500, "the stand-in answered before the page was looked at");
        QCOMPARE(view.state()->footerStatus().label, u"Starting"_s);
        // texts() and offered() read only labels and buttons visible within the page, so hidden
        // banners and buttons do not count.
        const auto texts = [page] {
            QStringList shown;
            for (QLabel *label : page->findChildren<QLabel *>())
                if (label->isVisibleTo(page))
                    shown.append(label->text());
            return shown;
        };
        const auto offered = [page](const QString &title) {
            for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
                if (button->isVisibleTo(page) && button->text() == title)
                    return true;
            return false;
        };
        QVERIFY2(texts().contains(u"Server starting\u2026"_s), qPrintable(texts().join(u'|')));
        QVERIFY(!texts().contains(u"Server stopped"_s));
        QVERIFY(!texts().contains(u"Can't reach the Olvane server."_s));
        QVERIFY(!offered(u"Start Server"_s));
        QVERIFY(!page->state()->failure());
        // Both appearances are captured while the engine is starting, and the override is then
        // cleared for the running checks.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            settle();
            QVERIFY(view.grab().save(olvane::test::screenshotFolder(QStringLiteral("dashboard")) + u"/overview-slow-start-"_s
                                     + (dark ? u"dark"_s : u"light"_s) + u".png"_s));
        }
        ui::Appearance::instance().setOverride(std::nullopt);

        QTRY_VERIFY_WITH_TIMEOUT(page->state()->engineRunning(), 15000);
        settle();
        QVERIFY(texts().contains(u"Server running"_s));
        QCOMPARE(view.state()->footerStatus().label, u"Active"_s);
    }

    // The window at its minimum size with the sidebar expanded: on every page, light and dark,
    // nothing is cut across and nothing scrolls sideways.
    void everyPageFitsTheMinimumWindow()
    {
        // Each appearance gets a DashboardWindow at its minimum size, with a view that the window
        // is handed by setRootView. Every page is checked for sideways scrolling and for widgets
        // cut across, and a screenshot is saved per page and appearance.
        onboard();
        serveEngine();
        const QString folder = olvane::test::screenshotFolder(QStringLiteral("minimum-window"));
        QStringList problems;
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            DashboardWindow window;
            auto *view = new DashboardView(env());
            window.setRootView(view);
            window.resize(DashboardWindow::minimumWindowSize);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.size(), DashboardWindow::minimumWindowSize);
            for (NavItem item : Nav::allItems()) {
                view->state()->select(item);
                QWidget *page = view->currentPage();
                QTest::qWait(250); // the page's loads answer (most with 404) and its layout settles
                settle();
                const QString name = Nav::title(item);
                // The page must fill the whole width the window leaves beside the expanded
                // sidebar, less one.
                QCOMPARE(page->width(), DashboardWindow::minimumWindowSize.width() - Sidebar::expandedWidth - 1);
                for (QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>()) {
                    if (area->isVisibleTo(page) && area->horizontalScrollBar()->isVisible())
                        problems.append(name + u": scrolls sideways ("_s + QString::fromLatin1(area->metaObject()->className()) + u' '
                                        + area->objectName() + u')');
                }
                for (const QString &cut : cutAcross(page))
                    problems.append(name + u": "_s + cut);
                QVERIFY(window.grab().save(folder + u'/' + QString(name).replace(u' ', u'-').toLower()
                                           + (dark ? u"-dark.png"_s : u"-light.png"_s)));
            }
        }
        ui::Appearance::instance().setOverride(std::nullopt);
        // The same problem can show in both light and dark, so duplicates are dropped. Each
        // remaining problem is logged, and a single failure reports the count.
        problems.removeDuplicates();
        for (const QString &problem : std::as_const(problems))
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QString::number(problems.size()) + u" problems, listed above"_s));
    }

    void screenshots()
    {
        const QString folder = olvane::test::screenshotFolder(QStringLiteral("dashboard"));
        onboard();
        // Two states: an engine serving data, and a free port with the monitor offline. Each state
        // is rendered in light and in dark.
        for (const bool withData : {true, false}) {
            if (withData)
                serveEngine();
            else {
                m_rig->api->setBaseUrl(u"http://127.0.0.1:"_s + QString::number(test::freeLocalPort()));
                m_rig->monitor->goOffline();
            }
            for (const bool dark : {false, true}) {
                ui::Appearance::instance().setOverride(dark);
                m_rig->outbox->set(withData ? 2 : 0, false);
                DashboardView view(env());
                // A fixed palette per appearance, so the screenshots do not depend on the system's
                // own palette.
                QPalette palette = view.palette();
                palette.setColor(QPalette::Window, dark ? QColor(0x0D0D0D) : QColor(0xFFFFFF));
                palette.setColor(QPalette::WindowText, dark ? QColor(0xFAFAFA) : QColor(0x121212));
                palette.setColor(QPalette::Base, dark ? QColor(0x121212) : QColor(0xFFFFFF));
                palette.setColor(QPalette::Text, dark ? QColor(0xFAFAFA) : QColor(0x121212));
                palette.setColor(QPalette::Button, dark ? QColor(0x1C1C1C) : QColor(0xF0F0F0));
                palette.setColor(QPalette::ButtonText, dark ? QColor(0xFAFAFA) : QColor(0x121212));
                view.setPalette(palette);
                view.resize(1180, 1180);
                view.show();
                auto *page = qobject_cast<pages::OverviewView *>(view.currentPage());
                // The render waits for data that is fully loaded (nine memories in the sample) or
                // for the load's failure when the engine is down.
                if (withData)
                    QTRY_COMPARE(page->state()->breakdownSample().size(), 9);
                else
                    QTRY_VERIFY(page->state()->failure());
                QTest::qWait(100); // a paint cycle for the blinking dot's effect
                // An image twice the view's size with a device pixel ratio of 2 makes render()
                // draw at double resolution. A 1180×1180 view becomes a 2360×2360 image.
                QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(2);
                view.render(&image);
                const QString name = folder + u"/overview-"_s + (withData ? u"data"_s : u"engine-down"_s) + u'-'
                    + (dark ? u"dark"_s : u"light"_s) + u".png"_s;
                QVERIFY(image.save(name));
            }
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Visible widgets of the page that are narrower than they can be drawn, or that stick out
    // across of what shows them: the viewport of the scroll area they sit in, else the page.
    static QStringList cutAcross(QWidget *page)
    {
        // Only leaf widgets are judged, whose visible direct children are at most pointer sensors.
        // The checks run in order and the first hit wins: outside the clip, a wrapped label taller
        // than its height allows, below its minimum size hint, or a text-bearing control narrower
        // than its text. A fixed width skips the last two checks. For example, a button 80 wide
        // with a size hint of 82 is cut short, while one 81 wide passes because of the one-pixel
        // allowance.
        QStringList cut;
        const auto describe = [](QWidget *widget) {
            QString text;
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text().left(30);
            return QString::fromLatin1(widget->metaObject()->className()) + u'(' + widget->objectName() + u' ' + text + u')';
        };
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(page) || widget->isWindow() || qobject_cast<QScrollBar *>(widget))
                continue;
            // The clip is the nearest ancestor that is a scroll area's viewport. Without one, the
            // page itself is the clip.
            QWidget *clip = page;
            for (QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget()) {
                auto *area = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
                if (area && area->viewport() == up) {
                    clip = up;
                    break;
                }
            }
            // Pointer sensors lie over the controls they serve; they hold nothing themselves.
            bool leaf = true;
            for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                leaf = leaf && (!child->isVisibleTo(widget) || qobject_cast<ui::PointerSensor *>(child));
            if (!leaf || qobject_cast<ui::PointerSensor *>(widget))
                continue;
            // The widget's rectangle in the clip's coordinates. A left edge at -3, or a right edge
            // at or past the clip's width, counts as outside.
            const QRect inClip(widget->mapTo(clip, QPoint()), widget->size());
            // A label that neither wraps nor elides, and a button, need their whole text's width.
            auto *label = qobject_cast<QLabel *>(widget);
            const bool plainLabel = label && !label->wordWrap() && !qobject_cast<ui::ElidedLabel *>(widget) && !label->text().isEmpty();
            const bool needsItsText = plainLabel || qobject_cast<QAbstractButton *>(widget) || qobject_cast<ui::ZelClickable *>(widget);
            // A width set on purpose (an icon button's square) is no squeeze.
            const bool fixedWidth = widget->minimumWidth() > 0 && widget->minimumWidth() == widget->maximumWidth();
            if (inClip.left() < 0 || inClip.right() >= clip->width())
                cut.append(describe(widget) + u" outside"_s);
            else if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height() + 1)
                cut.append(describe(widget) + u" cut below"_s);
            else if (fixedWidth)
                continue;
            else if (widget->minimumSizeHint().isValid() && widget->width() < widget->minimumSizeHint().width())
                cut.append(describe(widget) + u" squeezed to "_s + QString::number(widget->width()) + u" of "_s
                           + QString::number(widget->minimumSizeHint().width()));
            else if (needsItsText && widget->width() < widget->sizeHint().width() - 1)
                cut.append(describe(widget) + u" cut short"_s);
        }
        return cut;
    }

    // Each call returns the current rig's environment, which init() rebuilds for every test.
    pages::PageEnvironment env() const { return m_rig->env(); }
    // Both keys are set, so a new view shows the shell at once, with no wizard and no first-launch
    // handling.
    void onboard()
    {
        QSettings().setValue(DashboardState::onboardedKey, true);
        QSettings().setValue(DashboardState::hasEverLaunchedKey, true);
    }
    // Routes a healthy engine: /health, the ingest stats and nine memories. The recent-memories
    // route serves the first six and the limit=200 route serves all nine. The monitor then comes
    // online so pages load at once.
    void serveEngine()
    {
        m_rig->peer->route("GET", "/health",
                      test::HttpResponse::json(R"({"status":"ok","version":"0.9.4","uptime_secs":93784,)"
                                               R"("storage":{"memories_count":1284,"entities_count":312,"events_count":57}})"));
        m_rig->peer->route("GET", "/v1/ingest/conversation/stats", test::HttpResponse::json(R"({"pending":3})"));
        // The arguments fill %1 to %5 in order: the id number, type, space, lifecycle and content.
        // That is why the template places %5 at content and %3 at space.
        const auto item = [](int i, const char *type, const char *space, const char *life, const char *text) {
            return QStringLiteral(R"({"id":"m%1","content":"%5","memory_type":"%2","lifecycle":"%4","importance":0.5,)"
                                  R"("evergreen":false,"tags":[],"space":"%3","created_at":"2026-01-01T00:00:00Z"})")
                .arg(QString::number(i), QLatin1String(type), QLatin1String(space), QLatin1String(life), QLatin1String(text))
                .toUtf8();
        };
        const QByteArrayList memories{
            item(1, "episodic", "user", "active", "Prefers dark roast coffee in the morning"),
            item(2, "semantic", "agent", "active", "The deploy pipeline runs on every merge to main"),
            item(3, "fact", "org", "archived", "Office closes at 18:00 on Fridays"),
            item(4, "episodic", "session", "active", "Discussed the migration plan for the billing service with the team"),
            item(5, "procedural", "user", "active", "Release steps: tag, build, sign, upload"),
            item(6, "episodic", "task", "decaying", "Reviewed the quarterly roadmap draft"),
            item(7, "semantic", "user", "active", "Paris is the capital of France"),
            item(8, "episodic", "user", "active", "Booked the flight to Lisbon"),
            item(9, "fact", "agent", "active", "API rate limit is 600 requests per minute"),
        };
        m_rig->peer->route("GET", "/v1/memories?limit=6&recent=true", test::HttpResponse::json('[' + memories.mid(0, 6).join(',') + ']'));
        m_rig->peer->route("GET", "/v1/memories?limit=200", test::HttpResponse::json('[' + memories.join(',') + ']'));
        m_rig->monitor->comeOnline();
    }

    QTemporaryDir m_home;
    std::unique_ptr<pagetest::PageRig> m_rig;
};

// Creates the application object and runs the private slots in the order they are declared, with
// init() and cleanup() around each test.
QTEST_MAIN(DashboardTest)
#include "tst_dashboard.moc"
