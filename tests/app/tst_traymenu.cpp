/*
 * Qt Test suite for the tray menu that MenuBarManager builds. Each test runs against a fresh
 * TrayFixture, which supplies an HttpPeer standing in for the engine's HTTP side, an api client, a
 * server manager, a dashboard and an updater. A test builds a manager, drives its actions or feeds
 * it health readings, then checks menu texts, the tooltip, the arguments of the notified signal,
 * and the URLs caught by a replaced URL opener. initTestCase runs once and installs the opener
 * hook; init runs before every test function and every data row, so no state carries over between
 * them. Health comes from polling, so most tests first wait with QTRY for Running before they
 * assert.
 */
#include "TrayFixture.h"
#include "app/HealthPoller.h"
#include "app/QuickCapturePanel.h"
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/SyncCredentials.h"
#include "platform/UrlOpener.h"
#include "support/HttpPeer.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;
using Item = MenuBarManager::Item;

// QtTest runs each private slot as one test; the raw pointers below point into m_fixture and are
// reassigned in init, so they stay valid only within one test.
class TrayMenuTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Owns the engine peer, api, server, dashboard and updater that the pointers below refer to;
    // init replaces it, which destroys the previous fixture.
    std::unique_ptr<TrayFixture> m_fixture;
    HttpPeer *m_engine = nullptr;
    api::ApiClient *m_api = nullptr;
    engine::ServerManager *m_server = nullptr;
    DashboardWindow *m_dashboard = nullptr;
    // Every URL handed to the opener hook, in call order; init clears it.
    QList<QUrl> m_opened;
    // Return value of the opener hook; false makes every open attempt report failure, which the
    // Show Logs test uses for its "no handler" row.
    bool m_openerWorks = true;
    // Updater notices flattened as title, then text, so one notice adds two entries.
    QStringList m_notices;

    // The manager is local to each test function and is destroyed when that function returns,
    // before the next init replaces the fixture it uses.
    std::unique_ptr<MenuBarManager> makeManager() { return m_fixture->makeManager(false); }

    // Reduces a menu to a comparable list: separators become "-", and "&&" turns back into "&",
    // because Qt shows a literal ampersand as "&&" in action text (e.g. "Connections && MCP"
    // becomes "Connections & MCP"); single mnemonic ampersands are left as they are.
    static QStringList titles(const QMenu *menu)
    {
        QStringList result;
        for (const QAction *action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Redirects user folders into a temporary directory that lives as long as the test object,
        // so the server's config and log paths stay out of the real profile.
        useTemporaryUserFolders(m_userFolders.path());
        // The organisation and application names decide where a default-constructed QSettings
        // reads and writes, as the sign-in test relies on.
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("traymenu"));
        ui::initResources();
        // The hook captures this and reads m_openerWorks at call time, so a test can change the
        // outcome after the hook is installed.
        platform::UrlOpener::setHandlerForTesting([this](const QUrl &url) {
            m_opened.append(url);
            return m_openerWorks;
        });
    }

    void init()
    {
        m_opened.clear();
        m_openerWorks = true;
        m_notices.clear();
        // A new fixture per test, so each run gets clean server, api and dashboard state.
        m_fixture = std::make_unique<TrayFixture>();
        m_engine = &m_fixture->engine;
        m_api = &m_fixture->api;
        m_server = &m_fixture->server;
        m_dashboard = &m_fixture->dashboard;
        // The updater reports through this callback rather than a dialog, which lets the update
        // test read its title and text.
        m_fixture->updater.setNotice([this](const QString &title, const QString &text) { m_notices << title << text; });
        m_fixture->updater.start();
    }

    void menuLayoutAndStatusFromThePoll()
    {
        auto manager = makeManager();
        // Read before any poll has answered, so the status still shows its initial text.
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));
        // QTRY_COMPARE retries within its default timeout until the first poll's reading arrives.
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        QCOMPARE(titles(manager->menu()),
                 (QStringList{QStringLiteral("Olvane"), QStringLiteral("-"), QStringLiteral("Server: Running — v1.4.2 (1h 2m)"),
                              QStringLiteral("-"), QStringLiteral("Quick Capture  (Alt+C)"), QStringLiteral("Open Dashboard"),
                              QStringLiteral("Connections & MCP"), QStringLiteral("Settings"), QStringLiteral("-"),
                              QStringLiteral("Restart Server"), QStringLiteral("Stop Server"), QStringLiteral("-"),
                              QStringLiteral("Show Logs"), QStringLiteral("Configuration"), QStringLiteral("-"),
                              QStringLiteral("Check for Updates…"), QStringLiteral("-"), QStringLiteral("Quit Olvane")}));
        // The header and status lines are labels: both stay disabled so they cannot be triggered.
        QVERIFY(manager->action(Item::Header)->font().bold());
        QVERIFY(!manager->action(Item::Header)->isEnabled());
        QVERIFY(!manager->action(Item::Status)->isEnabled());
        QCOMPARE(manager->action(Item::Settings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(manager->action(Item::Quit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // The tooltip repeats the status line's state, version and uptime after the app name.
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 2m)"));
        // The engine client's address plays no part: the poll went to the tray's own address.
        QVERIFY(m_engine->requests("GET", "/health").size() >= 1);
    }

    // What preparing the data folder found wrong is said once in the tray: a configuration the
    // engine gets unchecked, a new admin key the configuration could not take. The preparation runs
    // on a worker thread and may end long after the tray is up, or before it.
    void preparationProblemsAreNotifiedOnce_data()
    {
        // A null QByteArray (not just an empty one) marks the rows where the test makes the config
        // path a directory.
        QTest::addColumn<QByteArray>("config"); // null: config.toml is a folder, unreadable
        QTest::addColumn<bool>("preparedBefore");
        QTest::addColumn<QString>("title");
        // A configuration with an inline auth table; the rows that use it expect the "Admin key
        // not saved" notice.
        const QByteArray refusedAuth("auth = { admin_key = \"\" }\n[server]\nport = 1\n");
        QTest::newRow("unreadable, prepared after") << QByteArray() << false << QStringLiteral("Configuration not read");
        QTest::newRow("unreadable, prepared before") << QByteArray() << true << QStringLiteral("Configuration not read");
        QTest::newRow("key refused, prepared after") << refusedAuth << false << QStringLiteral("Admin key not saved");
        QTest::newRow("key refused, prepared before") << refusedAuth << true << QStringLiteral("Admin key not saved");
        // An empty title means no notice at all is expected.
        QTest::newRow("fine") << QByteArray("[server]\nport = 1\n") << false << QString();
    }
    void preparationProblemsAreNotifiedOnce()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, preparedBefore);
        QFETCH(QString, title);
        const QString configPath = m_server->configPath();
        // For the unreadable rows mkpath creates the config path itself as a directory; otherwise
        // it creates only the parent folder, and the file is written next.
        QVERIFY(QDir().mkpath(config.isNull() ? configPath : QFileInfo(configPath).path()));
        if (!config.isNull()) {
            QFile file(configPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        // Synchronous preparation before the manager exists, so the manager has to report a
        // problem that was found before it was built.
        if (preparedBefore)
            m_server->prepareFirstRun();
        auto manager = makeManager();
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        // In the "after" rows, the 100 ms wait shows that nothing is said before preparation, then
        // waitFor blocks until the background preparation finishes.
        if (!preparedBefore) {
            QTest::qWait(100); // the first turns of the event loop go by
            QVERIFY(notified.isEmpty());
            QCoro::waitFor(m_server->prepareFirstRunInBackground());
        }
        if (title.isEmpty()) {
            // wait returning false means no emission within 200 ms.
            QVERIFY(!notified.wait(200));
            return;
        }
        QTRY_COMPARE(notified.size(), 1);
        // The expected body is read back from the server, so the notice must carry exactly the
        // problem text the server recorded for this row's case.
        const std::optional<QString> problem = config.isNull() ? m_server->configProblem() : m_server->adminKeyProblem();
        QVERIFY(problem);
        QCOMPARE(notified.at(0).at(0).toString(), title);
        QCOMPARE(notified.at(0).at(1).toString(), *problem);
        // A second wait shows the notice is not repeated once the event loop runs on.
        QTest::qWait(100);
        QCOMPARE(notified.size(), 1);
    }

    // Every launch checks the configuration again. A problem the user fixed before a restart is
    // forgotten, so it is told anew when it comes back; one that stays is not told again.
    void restartTellsOnlyWhatNewlyTurnsUp()
    {
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        const auto restore = qScopeGuard([] { qunsetenv("OLVANE_STANDIN_PORT"); });
        m_server->setServerBinaryPath(standInEnginePath());
        const QString configPath = m_server->configPath();
        QVERIFY(QDir().mkpath(QFileInfo(configPath).path()));
        // Truncate makes a shorter text fully replace a longer one written before.
        const auto writeConfig = [&configPath](const QByteArray &text) {
            QFile file(configPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(text), text.size());
        };
        const QByteArray refusedAuth("auth = { admin_key = \"\" }\n[server]\nport = 1\n");
        writeConfig(refusedAuth);
        m_server->prepareFirstRun();
        auto manager = makeManager();
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        const auto restartAndWait = [&] {
            manager->action(Item::RestartServer)->trigger();
            QVERIFY(!m_server->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(m_server->isRunning(), 15000); // the check ran before the launch
        };
        // The first notice comes from the preparation that ran before the manager was built.
        QTRY_COMPARE(notified.size(), 1);

        // Fixed: the key goes in at the launch and the problem is gone, unsaid.
        writeConfig("[server]\nport = 1\n");
        // After the fixed config, the launch writes the admin token into the file; finding
        // adminToken() in it proves the key was saved.
        restartAndWait();
        QCOMPARE(m_server->adminKeyProblem(), std::nullopt);
        QFile written(configPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(m_server->adminToken().toUtf8()));

        // Restart 1 brings the problem back and must add exactly one notice (two in total);
        // restart 2 keeps the problem, so the count must stay at two.
        for (int restart = 1; restart <= 2; ++restart) {
            if (restart == 1)
                writeConfig(refusedAuth);
            restartAndWait();
            QTest::qWait(100);
            QCOMPARE(notified.size(), 2);
            QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Admin key not saved"));
            // value_or turns a missing problem into an empty string, so the comparison fails
            // instead of throwing.
            QCOMPARE(notified.at(1).at(1).toString(), m_server->adminKeyProblem().value_or(QString()));
        }
    }

    // The secret store refuses the tokens that a refresh at an engine launch brought: the sign-in
    // lasts this session only, and with no page open the tray says so, and why, once.
    void refreshedSignInKeptForThisSessionOnlyIsToldOnce()
    {
        // A local peer acts as the cloud token endpoint and answers every refresh with new tokens.
        HttpPeer cloud;
        cloud.route("POST", "/oauth/token", HttpResponse::json(R"({"access_token":"new-at","refresh_token":"new-rt","expires_in":3600})"));
        // The real base URL is saved first; the guard restores it and removes the settings key so
        // later tests see neither.
        const QUrl cloudUrl = engine::CloudOAuthClient::baseUrl();
        engine::CloudOAuthClient::setBaseUrl(cloud.baseUrl());
        QSettings().setValue(QStringLiteral("olvane.cloud.dcrClientId"), QStringLiteral("client-1"));
        const auto restore = qScopeGuard([&cloudUrl] {
            engine::CloudOAuthClient::setBaseUrl(cloudUrl);
            QSettings().remove(QStringLiteral("olvane.cloud.dcrClientId"));
        });
        // Built before the refreshes so its notified connection exists when the tokens are
        // refused.
        auto manager = makeManager();
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        // Kept alive across both refreshes; the expected notice text embeds its reason().
        const RefusedCredentials refused;
        for (int launch = 1; launch <= 2; ++launch) {
            // Reset on each pass so both launches refresh; that is why the peer must see two token
            // requests.
            engine::KeychainStore::setPref(engine::SyncCredentials::expiryKey, QString()); // due for a refresh
            QCOMPARE(waitForTask(engine::SyncCredentials::refreshedAccessTokenIfNeeded(QStringLiteral("old-at"), QStringLiteral("old-rt"))),
                     QStringLiteral("new-at"));
        }
        QCOMPARE(cloud.requestCount(), 2);
        // Two refused refreshes, but only one notice.
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("Cloud sign-in not saved"));
        QCOMPARE(notified.at(0).at(1).toString(),
                 QStringLiteral("The Olvane cloud sign-in is kept for this session only: %1.").arg(RefusedCredentials::reason()));
        // The third signal argument carries the notice's severity.
        QCOMPARE(notified.at(0).at(2).value<MenuBarManager::Notice>(), MenuBarManager::Notice::warning);
    }

    void updatesActionsInPlace()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        // Action pointers saved before any change, so the last check can prove that items are
        // retitled rather than rebuilt.
        const QList<QAction *> before = manager->menu()->actions();
        QAction *startStop = manager->action(Item::StartStopServer);
        QCOMPARE(startStop->text(), QStringLiteral("Stop Server"));

        // Stopping takes effect at once: the status, the item title and the tooltip all read
        // Stopped without waiting for a poll.
        startStop->trigger();
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Stopped"));
        QCOMPARE(startStop->text(), QStringLiteral("Start Server"));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Stopped (click to open the dashboard)"));

        m_server->setServerBinaryPath(standInEnginePath()); // an engine to launch
        startStop->trigger(); // start: the launch is not awaited, the line says checking
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));
        manager->action(Item::RestartServer)->trigger();
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));

        // Health now answers 503, so a later poll also reads stopped and does not undo the forced
        // reading below.
        m_engine->route("GET", "/health", HttpResponse::json("{}", 503));
        manager->setHealthInfo(HealthInfo::stopped());
        // Same QAction pointers in the same order: state changes only edit the existing actions.
        QCOMPARE(manager->menu()->actions(), before);
    }

    // The poll runs every 5 s and uptime moves on each time; a reading that shows the same
    // touches nothing, since every change of the menu or tooltip goes out to the desktop's tray.
    void unchangedReadingsTouchNothing()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        const HealthInfo reading = manager->healthInfo();
        QList<QSignalSpy *> spies;
        for (QAction *action : manager->menu()->actions())
            spies << new QSignalSpy(action, &QAction::changed);
        const auto changes = [&spies] {
            int count = 0;
            for (QSignalSpy *spy : spies)
                count += spy->size();
            return count;
        };

        // Feeding back the identical reading must emit nothing.
        manager->setHealthInfo(reading);
        HealthInfo later = reading;
        // Only whole minutes are shown; e.g. a reading of 3720 s plus 20 is 3740 s, still 1h 2m,
        // while plus 60 is 3780 s, 1h 3m.
        later.uptimeSeconds = *reading.uptimeSeconds + 20; // still "1h 2m"
        manager->setHealthInfo(later);
        QCOMPARE(changes(), 0);
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 2m)"));

        later.uptimeSeconds = *reading.uptimeSeconds + 60;
        manager->setHealthInfo(later);
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Running — v1.4.2 (1h 3m)"));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 3m)"));
        // Exactly one change: only the status action's text moved; the other actions stayed
        // silent.
        QCOMPARE(changes(), 1);
        qDeleteAll(spies);
    }

    void navigationActionsOpenTheDashboardOnAPage_data()
    {
        // The item travels as an int and is cast back with Item(item) in the test.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("page");
        QTest::newRow("connections") << int(Item::Connections) << QStringLiteral("Connections");
        QTest::newRow("settings") << int(Item::Settings) << QStringLiteral("Settings");
        // Configuration lands on the Settings page as well.
        QTest::newRow("configuration") << int(Item::Configuration) << QStringLiteral("Settings");
        // An empty page: Open Dashboard shows the window without asking for a page.
        QTest::newRow("open dashboard") << int(Item::OpenDashboard) << QString();
    }
    void navigationActionsOpenTheDashboardOnAPage()
    {
        QFETCH(int, item);
        QFETCH(QString, page);
        auto manager = makeManager();
        QString pageWhenShown = QStringLiteral("unset");
        // Records on the first pendingNavigationChanged whether the dashboard was already visible;
        // "unset" means the signal has not fired yet.
        connect(m_api, &api::ApiClient::pendingNavigationChanged, this, [&] {
            if (pageWhenShown == QLatin1String("unset"))
                pageWhenShown = m_dashboard->isVisible() ? QStringLiteral("after show") : QStringLiteral("before show");
        });
        manager->action(Item(item))->trigger();
        QVERIFY(m_dashboard->isVisible());
        QTRY_COMPARE(m_api->pendingNavigation(), page);
        // The order is checked only when a page is requested; the plain Open Dashboard row only
        // needs the window to be visible.
        if (!page.isEmpty())
            QCOMPARE(pageWhenShown, QStringLiteral("after show"));
    }

    // Show Logs opens the log, and says in one sentence with the path when it cannot.
    void showLogsOpensTheServerLog_data()
    {
        QTest::addColumn<bool>("logExists");
        QTest::addColumn<bool>("openerWorks");
        QTest::addColumn<QString>("notice"); // %1: the log's path; empty: none
        QTest::newRow("opened") << true << true << QString();
        QTest::newRow("no handler") << true << false << QStringLiteral("No application could open the server log: %1");
        QTest::newRow("no log yet") << false << true << QStringLiteral("The server log does not exist yet: %1");
    }
    void showLogsOpensTheServerLog()
    {
        QFETCH(bool, logExists);
        QFETCH(bool, openerWorks);
        QFETCH(QString, notice);
        const QString path = m_server->serverLogPath();
        if (logExists) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            // Opening in WriteOnly mode creates an empty log file at the server's path.
            QFile log(path);
            QVERIFY(log.open(QIODevice::WriteOnly));
        }
        m_openerWorks = openerWorks;
        auto manager = makeManager();
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        manager->action(Item::ShowLogs)->trigger();
        // With no log file the opener is never called; with one it gets exactly the file URL of
        // the path.
        QCOMPARE(m_opened, logExists ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
        QCOMPARE(notified.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(notified.first().at(1).toString(), notice.arg(path));
    }

    // Start and Restart without an engine executable say why nothing starts.
    void startWithoutAnEngineSaysWhy()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        // Health now fails and the reading is forced to Stopped, so the menu offers Start and the
        // poll does not flip it back.
        m_engine->route("GET", "/health", HttpResponse::text("down", 503));
        manager->setHealthInfo(HealthInfo::stopped());
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        // The fixture's binary path has no executable, and the sentence names that path.
        const QString sentence = QStringLiteral("The engine executable was not found next to Olvane: ") + m_server->serverBinaryPath();
        manager->action(Item::StartStopServer)->trigger();
        manager->action(Item::RestartServer)->trigger();
        // Both triggers emit their notice synchronously, one each.
        QCOMPARE(notified.size(), 2);
        QCOMPARE(notified.at(0).at(1).toString(), sentence);
        QCOMPARE(notified.at(1).at(1).toString(), sentence);
        // A failed start leaves the status at Stopped rather than "checking…".
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Stopped"));
    }

    // A health answer slower than the poll's limit while the engine process runs reads
    // "Starting", never "Stopped", and the menu offers to stop the engine.
    void slowEngineIsNotStopped()
    {
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        const auto restore = qScopeGuard([] { qunsetenv("OLVANE_STANDIN_PORT"); });
        m_engine->route("GET", "/health", HttpResponse::json("{}").after(std::chrono::seconds(4)));
        m_server->setServerBinaryPath(standInEnginePath());
        // The data folder is created before the launch.
        QVERIFY(QDir().mkpath(m_server->olvaneDir()));
        m_server->startServer();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->isRunning(), 5000);
        auto manager = makeManager();
        QList<HealthInfo::State> seen;
        // Records the state after each completed poll, including polls that timed out.
        connect(manager->poller(), &HealthPoller::polled, this, [&] { seen.append(manager->healthInfo().state); });
        // 8 s leaves room for a first poll to time out.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 8000);
        QVERIFY(!seen.contains(HealthInfo::State::Stopped));
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Starting…"));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Starting…"));
        QCOMPARE(manager->action(Item::StartStopServer)->text(), QStringLiteral("Stop Server"));
        m_server->shutdownNow();
    }

    void checkForUpdatesExplainsThePackageManager()
    {
        auto manager = makeManager();
        QVERIFY(manager->action(Item::CheckForUpdates)->isEnabled());
        manager->action(Item::CheckForUpdates)->trigger();
        // Two entries are one notice: its title and its text.
        QTRY_COMPARE(m_notices.size(), 2);
        QCOMPARE(m_notices.at(0), QStringLiteral("Auto-update unavailable"));
        QVERIFY(m_notices.at(1).contains(QStringLiteral("package manager")));
    }

    void quickCaptureItemTogglesThePanel()
    {
        auto manager = makeManager();
        // Reduced motion is set so the panel shows without waiting for an animation.
        manager->quickCapture()->setReduceMotionForTesting(true);
        manager->action(Item::QuickCapture)->trigger();
        // The trigger only queues the show, so the panel becomes visible only after the event loop
        // turns.
        QVERIFY(!manager->quickCapture()->isPanelVisible()); // queued
        QTRY_VERIFY(manager->quickCapture()->isPanelVisible());
        manager->action(Item::QuickCapture)->trigger();
        // The second trigger closes the panel, and panel() returns null once it is gone.
        QTRY_VERIFY(!manager->quickCapture()->panel());
    }

    void quitStopsTheEngineFirst()
    {
        auto manager = makeManager();
        QSignalSpy quit(manager.get(), &MenuBarManager::quitRequested);
        manager->action(Item::Quit)->trigger();
        // quitRequested is emitted synchronously, and by then the server is no longer running.
        QCOMPARE(quit.size(), 1);
        QVERIFY(!m_server->isRunning());
    }

    void screenshot()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        const QString folder = olvane::test::screenshotFolder(QStringLiteral("app"));
        // Sizes the menu to its contents so that grab() renders every row.
        manager->menu()->adjustSize();
        const QImage image = manager->menu()->grab().toImage();
        // A coarse check that the full menu was rendered.
        QVERIFY(image.height() > 200);
        // The status bullet keeps its green although the line is disabled.
        const QRect bullet = manager->menu()->actionGeometry(manager->action(Item::Status));
        bool green = false;
        // Scans the first 40 pixels along the status row's middle line for one pixel that falls
        // within a green range.
        for (int x = bullet.left(); x < bullet.left() + 40 && !green; ++x) {
            const QColor pixel = image.pixelColor(x, bullet.center().y());
            green = pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 140;
        }
        QVERIFY(green);
        // The status line's words are in the label colour like the items', not greyed as disabled.
        const auto darkest = [&image](const QRect &row) {
            int value = 255;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left() + 20; x < row.right(); ++x)
                    value = std::min(value, qGray(image.pixel(x, y)));
            }
            return value;
        };
        const int item = darkest(manager->menu()->actionGeometry(manager->action(Item::OpenDashboard)));
        const int status = darkest(manager->menu()->actionGeometry(manager->action(Item::Status)));
        // The status text must be within 40 grey levels of a normal item's; greyed-out disabled
        // text would be much lighter.
        QVERIFY2(std::abs(status - item) < 40, qPrintable(QStringLiteral("status %1, item %2").arg(status).arg(item)));
        QVERIFY(image.save(folder + QStringLiteral("/tray-menu.png")));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TrayMenuTest)
#include "tst_traymenu.moc"
