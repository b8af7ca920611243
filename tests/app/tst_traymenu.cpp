#include "TrayFixture.h"
#include "app/QuickCapturePanel.h"
#include "platform/UrlOpener.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;
using Item = MenuBarManager::Item;

class TrayMenuTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    std::unique_ptr<TrayFixture> m_fixture;
    HttpPeer *m_engine = nullptr;
    api::ApiClient *m_api = nullptr;
    engine::ServerManager *m_server = nullptr;
    DashboardWindow *m_dashboard = nullptr;
    QList<QUrl> m_opened;
    QStringList m_notices;

    std::unique_ptr<MenuBarManager> makeManager() { return m_fixture->makeManager(false); }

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
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("traymenu"));
        ui::initResources();
        platform::UrlOpener::setHandlerForTesting([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }

    void init()
    {
        m_opened.clear();
        m_notices.clear();
        m_fixture = std::make_unique<TrayFixture>();
        m_engine = &m_fixture->engine;
        m_api = &m_fixture->api;
        m_server = &m_fixture->server;
        m_dashboard = &m_fixture->dashboard;
        m_fixture->updater.setNotice([this](const QString &title, const QString &text) { m_notices << title << text; });
        m_fixture->updater.start();
    }

    void menuLayoutAndStatusFromThePoll()
    {
        auto manager = makeManager();
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        QCOMPARE(titles(manager->menu()),
                 (QStringList{QStringLiteral("Olvane"), QStringLiteral("-"), QStringLiteral("Server: Running — v1.4.2 (1h 2m)"),
                              QStringLiteral("-"), QStringLiteral("Quick Capture  (Alt+C)"), QStringLiteral("Open Dashboard"),
                              QStringLiteral("Connections & MCP"), QStringLiteral("Settings"), QStringLiteral("-"),
                              QStringLiteral("Restart Server"), QStringLiteral("Stop Server"), QStringLiteral("-"),
                              QStringLiteral("Show Logs"), QStringLiteral("Configuration"), QStringLiteral("-"),
                              QStringLiteral("Check for Updates…"), QStringLiteral("-"), QStringLiteral("Quit Olvane")}));
        QVERIFY(manager->action(Item::Header)->font().bold());
        QVERIFY(!manager->action(Item::Header)->isEnabled());
        QVERIFY(!manager->action(Item::Status)->isEnabled());
        QCOMPARE(manager->action(Item::Settings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(manager->action(Item::Quit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 2m)"));
        // The engine client's address plays no part: the poll went to the tray's own address.
        QVERIFY(m_engine->requests("GET", "/health").size() >= 1);
    }

    // A configuration the engine gets unchecked is said once in the tray, and not when it reads fine.
    void unreadableConfigurationIsNotified()
    {
        QVERIFY(QDir().mkpath(m_fixture->home.filePath(QStringLiteral(".olvane/config.toml"))));
        m_server->prepareFirstRun();
        auto manager = makeManager();
        QSignalSpy notified(manager.get(), &MenuBarManager::notified);
        QVERIFY(notified.wait(1000));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("Configuration not read"));
        QCOMPARE(notified.at(0).at(1).toString(), *m_server->configProblem());
        manager.reset();

        init();
        m_server->prepareFirstRun();
        auto fine = makeManager();
        QSignalSpy quiet(fine.get(), &MenuBarManager::notified);
        QVERIFY(!quiet.wait(200));
    }

    void updatesActionsInPlace()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        const QList<QAction *> before = manager->menu()->actions();
        QAction *startStop = manager->action(Item::StartStopServer);
        QCOMPARE(startStop->text(), QStringLiteral("Stop Server"));

        startStop->trigger();
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Stopped"));
        QCOMPARE(startStop->text(), QStringLiteral("Start Server"));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Stopped (click to start)"));

        startStop->trigger(); // start: the launch is not awaited, the line says checking
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));
        manager->action(Item::RestartServer)->trigger();
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: checking…"));

        m_engine->route("GET", "/health", HttpResponse::json("{}", 503));
        manager->setHealthInfo(HealthInfo::stopped());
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

        manager->setHealthInfo(reading);
        HealthInfo later = reading;
        later.uptimeSeconds = *reading.uptimeSeconds + 20; // still "1h 2m"
        manager->setHealthInfo(later);
        QCOMPARE(changes(), 0);
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 2m)"));

        later.uptimeSeconds = *reading.uptimeSeconds + 60;
        manager->setHealthInfo(later);
        QCOMPARE(manager->action(Item::Status)->text(), QStringLiteral("Server: Running — v1.4.2 (1h 3m)"));
        QCOMPARE(manager->trayIcon()->toolTip(), QStringLiteral("Olvane — Running v1.4.2 (1h 3m)"));
        QCOMPARE(changes(), 1);
        qDeleteAll(spies);
    }

    void navigationActionsOpenTheDashboardOnAPage_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("page");
        QTest::newRow("connections") << int(Item::Connections) << QStringLiteral("Connections");
        QTest::newRow("settings") << int(Item::Settings) << QStringLiteral("Settings");
        QTest::newRow("configuration") << int(Item::Configuration) << QStringLiteral("Settings");
        QTest::newRow("open dashboard") << int(Item::OpenDashboard) << QString();
    }
    void navigationActionsOpenTheDashboardOnAPage()
    {
        QFETCH(int, item);
        QFETCH(QString, page);
        auto manager = makeManager();
        QString pageWhenShown = QStringLiteral("unset");
        connect(m_api, &api::ApiClient::pendingNavigationChanged, this, [&] {
            if (pageWhenShown == QLatin1String("unset"))
                pageWhenShown = m_dashboard->isVisible() ? QStringLiteral("after show") : QStringLiteral("before show");
        });
        manager->action(Item(item))->trigger();
        QVERIFY(m_dashboard->isVisible());
        QTRY_COMPARE(m_api->pendingNavigation(), page);
        if (!page.isEmpty())
            QCOMPARE(pageWhenShown, QStringLiteral("after show"));
    }

    void showLogsOpensTheServerLog()
    {
        auto manager = makeManager();
        manager->action(Item::ShowLogs)->trigger();
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_server->serverLogPath())});
    }

    void checkForUpdatesExplainsThePackageManager()
    {
        auto manager = makeManager();
        QVERIFY(manager->action(Item::CheckForUpdates)->isEnabled());
        manager->action(Item::CheckForUpdates)->trigger();
        QTRY_COMPARE(m_notices.size(), 2);
        QCOMPARE(m_notices.at(0), QStringLiteral("Auto-update unavailable"));
        QVERIFY(m_notices.at(1).contains(QStringLiteral("package manager")));
    }

    void quickCaptureItemTogglesThePanel()
    {
        auto manager = makeManager();
        manager->quickCapture()->setReduceMotionForTesting(true);
        manager->action(Item::QuickCapture)->trigger();
        QVERIFY(!manager->quickCapture()->isPanelVisible()); // queued
        QTRY_VERIFY(manager->quickCapture()->isPanelVisible());
        manager->action(Item::QuickCapture)->trigger();
        QTRY_VERIFY(!manager->quickCapture()->panel());
    }

    void quitStopsTheEngineFirst()
    {
        auto manager = makeManager();
        QSignalSpy quit(manager.get(), &MenuBarManager::quitRequested);
        manager->action(Item::Quit)->trigger();
        QCOMPARE(quit.size(), 1);
        QVERIFY(!m_server->isRunning());
    }

    void screenshot()
    {
        auto manager = makeManager();
        QTRY_COMPARE(manager->healthInfo().state, HealthInfo::State::Running);
        const QString folder = qEnvironmentVariable("OLVANE_BUILD_DIR") + QStringLiteral("/screenshots/app");
        QDir().mkpath(folder);
        manager->menu()->adjustSize();
        const QImage image = manager->menu()->grab().toImage();
        QVERIFY(image.height() > 200);
        // The status bullet keeps its green although the line is disabled.
        const QRect bullet = manager->menu()->actionGeometry(manager->action(Item::Status));
        bool green = false;
        for (int x = bullet.left(); x < bullet.left() + 40 && !green; ++x) {
            const QColor pixel = image.pixelColor(x, bullet.center().y());
            green = pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 140;
        }
        QVERIFY(green);
        QVERIFY(image.save(folder + QStringLiteral("/tray-menu.png")));
    }
};

QTEST_MAIN(TrayMenuTest)
#include "tst_traymenu.moc"
