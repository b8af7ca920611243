/*
 * Runs the application's start-up from end to end: each test builds an AppDelegate from
 * StartupOptions that point at a test engine program, a temporary home folder and a free local
 * port, calls start(), and then watches its signals, the dashboard view, the tray's health and
 * notices, and the files the engine writes. init gives every test a new temporary root, cleared
 * settings and preferences, and a new ApiClient and TunnelManager, which cleanup destroys.
 * OLVANE_STANDIN_* environment variables steer the launched engine: where it records itself, its
 * port, a start delay, ignoring SIGTERM, and a log of received requests. The last tests drive
 * SelectionCapture and IngestOutbox against an HttpPeer instead of a launched engine.
 */
#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "api/MemoriesApi.h"
#include "app/AppDelegate.h"
#include "app/DashboardWindow.h"
#include "app/MenuBarManager.h"
#include "app/QuickCaptureState.h"
#include "app/SelectionCapture.h"
#include "app/dashboard/DashboardView.h"
#include "engine/EngineHome.h"
#include "engine/KeychainStore.h"
#include "engine/TunnelManager.h"
#include "pages/environment/ActionContext.h"
#include "pages/overview/OverviewState.h"
#include "pages/overview/OverviewView.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/MessageBanner.h"
#include "ui/ScrollBarStyle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;
using namespace std::chrono_literals;

namespace {

// Shortens every supervisor wait so a full launch, health wait and quit fit in test time; the
// health wait's pauses alone add up to 60 × 50 ms = 3000 ms.
engine::ServerTimings fastTimings()
{
    engine::ServerTimings timings;
    timings.runningDelay = 50ms;
    timings.statusInterval = 100ms;
    timings.healthPause = 50ms;
    timings.healthAttempts = 60;
    timings.stopGrace = 500ms;
    // The quit grace stays short because quitIsBoundedWhenTheEngineIgnoresTheStop requires
    // shutdown() to return within 3000 ms even when the engine ignores the stop.
    timings.quitGrace = 1000ms;
    return timings;
}

// A tunnel helper stand-in: prints a quick-tunnel address and waits to be stopped.
void writeFakeTunnelHelper(const QString &folder)
{
    // The file is named cloudflared and written into the root's bin folder, the only folder the
    // TunnelManager built in init searches.
    const QString path = QDir(folder).filePath(QStringLiteral("cloudflared"));
    QFile file(path);
    // A failing QVERIFY returns only from this helper, so the calling test goes on and fails at
    // its own later checks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // $$ is the shell's pid and exec keeps it for sleep, so the .pid file names the process that
    // must be gone after quitting; the address line goes to stderr, and sleep 30 keeps the helper
    // alive until it is stopped.
    file.write("#!/bin/sh\necho $$ > \"$0.pid\"\necho \"INF |  https://fake-tunnel.trycloudflare.com  |\" >&2\nexec sleep 30\n");
    file.close();
    // Owner-only read, write and execute; without the execute bit the helper could not be started.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

// Each slot launches a real AppDelegate, or a SelectionCapture or IngestOutbox, against per-test
// folders, ports and environment variables. init and cleanup rebuild the shared client and tunnel
// manager around every test.
class StartupTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Replaced in every init, which deletes the previous test's folder, so the home, record, bin
    // and log paths start empty each time.
    std::unique_ptr<QTemporaryDir> m_root;
    // Passed as homePath; the data folder and its config.toml live in .olvane below it.
    QString m_home;
    // The engine is told this path through OLVANE_STANDIN_RECORD; waitForStandInRecord reads the
    // pid from it.
    QString m_record;
    // A new free port per test, given to the engine through OLVANE_STANDIN_PORT and used in the
    // health URL.
    quint16 m_port = 0;
    // Owned by the test and lent to each AppDelegate as a raw pointer, so it must outlive every
    // AppDelegate made in a test.
    std::unique_ptr<api::ApiClient> m_api;
    // Lent like m_api; cleanup destroys it before m_api.
    std::unique_ptr<engine::TunnelManager> m_tunnel;

    // Collects the per-test paths, port and shared objects into the options every AppDelegate is
    // built from; tests copy and change them when one case needs something else.
    StartupOptions options()
    {
        StartupOptions options;
        options.homePath = m_home;
        options.engineBinaryPath = standInEnginePath();
        options.engineHealthUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(m_port));
        // The tray polls the same address as the supervisor unless a test points it elsewhere, as
        // queuedExchangesAreSentWithTheWindowClosed does.
        options.trayHealthUrl = options.engineHealthUrl;
        options.timings = fastTimings();
        options.tunnel = m_tunnel.get();
        options.api = m_api.get();
        // No global hot key is taken while the tests run.
        options.registerHotKey = false;
        return options;
    }

private Q_SLOTS:
    // A default-constructed QSettings, as used throughout the tests, takes the organization and
    // application names set here, so the tests use their own settings store.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("startup"));
    }

    // Clears every setting and empties both stored preferences, so an address or token stored by
    // one test cannot reach the next one's start-up.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QSettings().clear();
        for (const QString &key : {AppDelegate::apiUrlKey, AppDelegate::adminTokenKey})
            engine::KeychainStore::setPref(key, QString());
        m_home = m_root->filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        m_record = m_root->filePath(QStringLiteral("engine.json"));
        // A new port each test, so an engine still ending from the last test cannot answer this
        // one's health checks.
        m_port = freeLocalPort();
        // Set before any AppDelegate of the test exists, so they are in place when the engine is
        // launched.
        qputenv("OLVANE_STANDIN_RECORD", QFile::encodeName(m_record));
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(m_port));
        m_api = std::make_unique<api::ApiClient>();
        engine::TunnelTimings tunnelTimings;
        tunnelTimings.killGrace = 500ms;
        tunnelTimings.quitGrace = 1000ms;
        // The tunnel manager looks for its helper only in root/bin; the folder is created next,
        // before any test writes a helper into it.
        m_tunnel = std::make_unique<engine::TunnelManager>(tunnelTimings, QStringList{m_root->filePath(QStringLiteral("bin"))});
        QDir().mkpath(m_root->filePath(QStringLiteral("bin")));
    }

    // Each test's AppDelegate is a local and is already destroyed here; the tunnel goes before the
    // client.
    void cleanup()
    {
        m_tunnel.reset();
        m_api.reset();
    }

    // A first launch with no stored preferences and no data folder: the window is shown at once,
    // then the folder is prepared, a token made and stored, the engine launched and the tray sees
    // it running.
    void firstLaunchPreparesLaunchesAndConfigures()
    {
        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();

        // When start() returns the window is up; the data folder is prepared off the main thread
        // and the client is configured after that, on a later turn of the event loop.
        QVERIFY(app.dashboard()->isVisible());
        QVERIFY(qobject_cast<ui::ScrollBarStyle *>(QApplication::style())); // scroll bars follow the appearance
        // No token yet, because the client is only configured after the data folder is ready.
        QCOMPARE(m_api->adminToken(), QString());
        QVERIFY(configured.wait(15000)); // the data folder is prepared on a worker thread, slow on a busy machine
        QVERIFY(QFile::exists(m_home + QStringLiteral("/.olvane/config.toml")));
        QVERIFY(app.isFirstRun());

        const QString token = app.serverManager()->adminToken();
        QVERIFY(!token.isEmpty());
        // With no stored address the client gets this default, not m_port; only the supervisor and
        // the tray use the launched engine's port.
        QCOMPARE(m_api->baseUrl(), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(m_api->adminToken(), token);
        // The generated token is stored as a preference, so a later launch can read it back.
        QCOMPARE(engine::KeychainStore::getPref(AppDelegate::adminTokenKey), std::optional<QString>(token));
        QCOMPARE(m_api->serverManager(), app.serverManager());
        QVERIFY(m_api->isFirstRun());

        const QJsonObject record = waitForStandInRecord(m_record);
        QVERIFY(!record.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(app.menuBar()->healthInfo().state, HealthInfo::State::Running, 15000); // the poll runs every 5 s

        // Closing the window leaves the tray and the engine.
        app.dashboard()->close();
        QVERIFY(!app.dashboard()->isVisible());
        // Gives anything triggered by closing the window time to run before checking that the
        // engine still lives.
        QTest::qWait(200);
        QVERIFY(processAlive(record.value(QStringLiteral("pid")).toInteger()));
        app.reopen();
        QVERIFY(app.dashboard()->isVisible());

        QSignalSpy quit(&app, &AppDelegate::quitRequested);
        // The tray's Quit only emits quitRequested; the test calls shutdown() itself, and that is
        // what ends the engine.
        app.menuBar()->action(MenuBarManager::Item::Quit)->trigger();
        QCOMPARE(quit.size(), 1);
        app.shutdown();
        QTRY_VERIFY(!processAlive(record.value(QStringLiteral("pid")).toInteger()));
    }

    // Stored preferences take precedence over the defaults: the client gets the stored address and
    // token, and the stored token is not overwritten by a generated one.
    void storedAddressAndTokenWin()
    {
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, QStringLiteral("http://engine.example:9000"));
        engine::KeychainStore::setPref(AppDelegate::adminTokenKey, QStringLiteral("stored-token"));
        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        QVERIFY(configured.wait(15000));
        QCOMPARE(m_api->baseUrl(), QStringLiteral("http://engine.example:9000"));
        QCOMPARE(m_api->adminToken(), QStringLiteral("stored-token"));
        QCOMPARE(engine::KeychainStore::getPref(AppDelegate::adminTokenKey), std::optional<QString>(QStringLiteral("stored-token")));
        // The engine is still launched locally and the tray still asks the local address.
        QVERIFY(!waitForStandInRecord(m_record).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(app.menuBar()->healthInfo().state, HealthInfo::State::Running, 15000); // the poll runs every 5 s
        app.shutdown();
    }

    // Each row gives the tunnel setting, whether a helper exists, whether the setting is turned
    // off during the health wait, and whether the tunnel is expected to start.
    void tunnelStartsAfterTheHealthWait_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("helperInstalled");
        QTest::addColumn<bool>("turnedOffDuringWait");
        QTest::addColumn<bool>("started");
        QTest::newRow("enabled") << true << true << false << true;
        QTest::newRow("helper missing") << true << false << false << false;
        QTest::newRow("turned off while waiting") << true << true << true << false;
        QTest::newRow("disabled") << false << true << false << false;
    }
    // The tunnel is decided only after the engine answers; the 400 ms start delay leaves time to
    // check that nothing started earlier and to change the setting meanwhile.
    void tunnelStartsAfterTheHealthWait()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, helperInstalled);
        QFETCH(bool, turnedOffDuringWait);
        QFETCH(bool, started);
        // Settings were cleared in init, so only this value decides whether the tunnel is enabled.
        QSettings().setValue(AppDelegate::tunnelEnabledKey, enabled);
        if (helperInstalled)
            writeFakeTunnelHelper(m_root->filePath(QStringLiteral("bin")));
        qputenv("OLVANE_STANDIN_START_DELAY_MS", "400");

        AppDelegate app(options());
        QSignalSpy decided(&app, &AppDelegate::tunnelDecided);
        app.start();
        // Starting and Running both count as active, so the check does not depend on how far the
        // helper got.
        const auto tunnelActive = [this] {
            const engine::TunnelState::Kind kind = m_tunnel->state().kind();
            return kind == engine::TunnelState::Kind::Starting || kind == engine::TunnelState::Kind::Running;
        };
        QVERIFY(!tunnelActive()); // not before the engine answers
        // The row expects no tunnel, so the setting is read again when the decision is made, not
        // only at start().
        if (turnedOffDuringWait)
            QSettings().setValue(AppDelegate::tunnelEnabledKey, false);
        // When the tunnel is enabled, tunnelDecided carries whether it started; when disabled, no
        // decision is emitted within 800 ms, twice the engine's 400 ms start delay.
        if (enabled) {
            QVERIFY(decided.wait(10000));
            QCOMPARE(decided.first().at(0).toBool(), started);
        } else {
            QTest::qWait(800);
            QVERIFY(decided.isEmpty());
        }
        QCOMPARE(tunnelActive(), started);
        if (started)
            QTRY_COMPARE(m_tunnel->state(), engine::TunnelState::running(QStringLiteral("https://fake-tunnel.trycloudflare.com")));

        app.shutdown();
        if (started) {
            // Quitting waited for the helper.
            QFile pidFile(m_root->filePath(QStringLiteral("bin/cloudflared.pid")));
            QVERIFY(pidFile.open(QIODevice::ReadOnly));
            QVERIFY(!processAlive(pidFile.readAll().trimmed().toLongLong()));
        }
        qunsetenv("OLVANE_STANDIN_START_DELAY_MS");
    }

    // With the engine ignoring SIGTERM, shutdown() must still return within 3000 ms and the engine
    // process must end afterwards.
    void quitIsBoundedWhenTheEngineIgnoresTheStop()
    {
        qputenv("OLVANE_STANDIN_IGNORE_SIGTERM", "1");
        AppDelegate app(options());
        app.start();
        const QJsonObject record = waitForStandInRecord(m_record);
        const qint64 pid = record.value(QStringLiteral("pid")).toInteger();
        // A pid of 0 would mean the record held no pid, and the later process check would prove
        // nothing.
        QVERIFY(pid > 0);
        QElapsedTimer clock;
        clock.start();
        app.shutdown();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!processAlive(pid));
        qunsetenv("OLVANE_STANDIN_IGNORE_SIGTERM");
    }

    // An installation whose data folder already exists, started the way the application starts:
    // the window is up before the client is configured, and the engine answers only later. Its
    // first launch opens on the shell, not on the wizard.
    void existingInstallationSkipsTheWizard()
    {
        // Prepares the data folder before launch, so this start is not a first run.
        engine::EngineHome existing(m_home);
        QVERIFY(existing.prepareFirstRun());
        // The engine answers only after 1500 ms, so the window and its view are checked while the
        // client is still unconfigured.
        qputenv("OLVANE_STANDIN_START_DELAY_MS", "1500");
        // Unsets the delay on every exit, including a failed QVERIFY, so the next test starts the
        // engine without it.
        const auto restore = qScopeGuard([] { qunsetenv("OLVANE_STANDIN_START_DELAY_MS"); });

        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        auto *view = qobject_cast<DashboardView *>(app.dashboard()->rootView());
        QVERIFY(view);
        QVERIFY(!view->onboarding()); // no wizard shown while the client is not yet configured
        QVERIFY(configured.wait(15000));
        QVERIFY(!app.isFirstRun());
        QTRY_VERIFY(view->showsShell());
        QVERIFY(!view->onboarding());
        // An existing installation counts as already onboarded and as launched before.
        QVERIFY(QSettings().value(DashboardState::onboardedKey).toBool());
        QVERIFY(QSettings().value(DashboardState::hasEverLaunchedKey).toBool());
        app.shutdown();
    }

    // A fresh installation keeps the wizard, decided as late as the existing one.
    void firstInstallationShowsTheWizard()
    {
        // No data folder: the view shows the wizard, but only after configured, the same point the
        // existing installation is decided at.
        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        auto *view = qobject_cast<DashboardView *>(app.dashboard()->rootView());
        QVERIFY(configured.wait(15000));
        QTRY_VERIFY(view->onboarding());
        QVERIFY(!view->showsShell());
        // Not onboarded, though launched once, because the wizard is still to be finished.
        QVERIFY(!QSettings().value(DashboardState::onboardedKey).toBool());
        QVERIFY(QSettings().value(DashboardState::hasEverLaunchedKey).toBool());
        app.shutdown();
    }

    // "Send Selection to Olvane" as the cold start of the application: the selection is handed
    // over right after start-up, before the client has its token and before the engine answers.
    void selectionAtColdStartIsSavedOnceTheEngineAnswers()
    {
        // The engine appends each received memory request to this file as one JSON line holding
        // the authorization header and the body text.
        const QString memories = m_root->filePath(QStringLiteral("memories.jsonl"));
        qputenv("OLVANE_STANDIN_START_DELAY_MS", "1500");
        qputenv("OLVANE_STANDIN_MEMORIES", QFile::encodeName(memories));
        const auto restore = qScopeGuard([] {
            qunsetenv("OLVANE_STANDIN_START_DELAY_MS");
            qunsetenv("OLVANE_STANDIN_MEMORIES");
        });
        // Points the client at the launched engine's port instead of the default 8080 seen in the
        // first test, so the saved memory reaches the file.
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(m_port));

        AppDelegate app(options());
        app.start();
        // Created after start(), so only notices caused by the capture are counted.
        QSignalSpy reports(app.menuBar(), &MenuBarManager::notified);
        // Handed over right after start(), before configured; the leading spaces and trailing
        // newline are trimmed before saving.
        app.handleInstanceRequest({platform::InstanceRequest::Action::CaptureText, QStringLiteral("  a thought from elsewhere\n")});

        QFile file(memories);
        QTRY_VERIFY_WITH_TIMEOUT(file.exists() && file.size() > 0, 15000);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        // One line: the capture waited and saved once, with no duplicate from its retries.
        QCOMPARE(lines.size(), 1);
        const QJsonObject saved = QJsonDocument::fromJson(lines.first()).object();
        // The request carries the token generated during preparation, though the capture was asked
        // for before the client had it.
        QCOMPARE(saved.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + app.serverManager()->adminToken());
        const QJsonObject body = QJsonDocument::fromJson(saved.value(QStringLiteral("body")).toString().toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("a thought from elsewhere"));
        QCOMPARE(body.value(QStringLiteral("tags")).toArray(), QJsonArray{QStringLiteral("service_capture")});
        QVERIFY(reports.isEmpty());
        app.shutdown();
    }

    // An engine that never answers: after the wait the user is told, and the text waits in quick capture.
    void selectionIsKeptWhenTheEngineNeverAnswers()
    {
        // Empties the shared quick-capture draft so text from an earlier test cannot satisfy the
        // final check.
        QuickCaptureDraft::shared() = QuickCaptureDraft();
        // A free port with nothing listening, so every request fails.
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(freeLocalPort()));
        StartupOptions startup = options();
        // No file at this path, so no engine ever runs.
        startup.engineBinaryPath = m_root->filePath(QStringLiteral("no-engine-here"));
        // The capture gives up after 800 ms, retrying every 100 ms; the check at 700 ms leaves 100
        // ms slack.
        startup.selectionTimings.engineWait = 800ms;
        startup.selectionTimings.retryPause = 100ms;
        AppDelegate app(startup);
        app.start();
        QSignalSpy reports(app.menuBar(), &MenuBarManager::notified);
        QElapsedTimer clock;
        clock.start();
        app.handleInstanceRequest({platform::InstanceRequest::Action::CaptureText, QStringLiteral("keep me")});
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(clock.elapsed() >= 700);
        // The title and the message come as the notice's two arguments.
        QCOMPARE(reports.first().at(0).toString(), QStringLiteral("Couldn't save the selection to Olvane"));
        QCOMPARE(reports.first().at(1).toString(),
                 QStringLiteral("Can't reach the Olvane server.\nThe text is waiting in Quick Capture (Alt+C)."));
        QCOMPARE(QuickCaptureDraft::shared().text, QStringLiteral("keep me"));
        app.shutdown();
    }

    // An engine whose configuration lacks the client's admin key refuses every request: the user
    // is told once in the tray and on the overview, when the preparation ends, at every launch
    // until it is fixed. Either the file cannot take the key (an [auth] a line edit cannot change
    // safely) or the user wrote another key there. A client pointed at another machine sends that
    // engine's token, so then nothing is said.
    void adminKeyProblemsAreToldAtEveryLaunch_data()
    {
        // The config column is written to config.toml before launch; the other columns are
        // explained beside them.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("clientToken"); // stored before the first launch; empty: none
        QTest::addColumn<QString>("apiUrl");      // empty: the engine this application launches
        QTest::addColumn<QString>("title");       // empty: nothing to tell
        const QByteArray usersKey("[auth]\nadmin_key = \"users-key\"\n");
        // The inline-table form of auth is what the title marks as not saved.
        QTest::newRow("[auth] refused") << QByteArray("auth = { admin_key = \"\" }\n\n[server]\nport = 1\n") << QString() << QString()
                                        << QStringLiteral("Admin key not saved");
        QTest::newRow("another key in [auth]") << usersKey << QStringLiteral("olvane-key") << QString()
                                               << QStringLiteral("Admin key does not match");
        QTest::newRow("client of another machine")
            << usersKey << QStringLiteral("olvane-key") << QStringLiteral("http://192.0.2.10:8080") << QString();
        QTest::newRow("[auth] refused, client of another machine")
            << QByteArray("auth = { admin_key = \"\" }\n\n[server]\nport = 1\n") << QStringLiteral("olvane-key")
            << QStringLiteral("http://192.0.2.10:8080") << QString();
    }
    // Writes the row's configuration and preferences, then launches twice, checking each time that
    // the problem, if any, is named once in the tray and in the overview's banner.
    void adminKeyProblemsAreToldAtEveryLaunch()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, clientToken);
        QFETCH(QString, apiUrl);
        QFETCH(QString, title);
        const QString configPath = m_home + QStringLiteral("/.olvane/config.toml");
        QVERIFY(QDir().mkpath(QFileInfo(configPath).path()));
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        file.close();
        // Empty row values store empty preferences, the same state init leaves.
        engine::KeychainStore::setPref(AppDelegate::adminTokenKey, clientToken);
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, apiUrl);

        for (int launch = 1; launch <= 2; ++launch) {
            AppDelegate app(options());
            QSignalSpy configured(&app, &AppDelegate::configured);
            app.start();
            QSignalSpy notified(app.menuBar(), &MenuBarManager::notified);
            QVERIFY(configured.wait(15000));
            // Picks the accessor the row's title belongs to; rows with no title expect neither.
            const std::optional<QString> problem = title.isEmpty() ? std::nullopt
                : title == QLatin1String("Admin key not saved")    ? app.serverManager()->adminKeyProblem()
                                                                   : app.serverManager()->adminKeyMismatch();
            QCOMPARE(problem.has_value(), !title.isEmpty());
            // A problem and a mismatch are never reported together.
            QVERIFY(!app.serverManager()->adminKeyProblem() || !app.serverManager()->adminKeyMismatch());
            // The message names the configuration file, so the user knows where to look.
            if (problem)
                QVERIFY2(problem->contains(configPath), qPrintable(*problem));

            auto *view = qobject_cast<DashboardView *>(app.dashboard()->rootView());
            QTRY_VERIFY(view->showsShell());
            // Found by object name on whatever page the shell opened on.
            auto *banner = view->currentPage()->findChild<ui::MessageBanner *>(QStringLiteral("configurationBanner"));
            QVERIFY(banner);
            if (problem) {
                QTRY_VERIFY(banner->isVisible());
                QCOMPARE(banner->message(), problem);
            }

            // Gives late notices and banner changes time to appear before the final counts.
            QTest::qWait(200);
            QCOMPARE(banner->isVisible(), problem.has_value());
            QStringList told;
            // Only admin-key notices are counted; each launch must tell exactly the one expected
            // message.
            for (const QList<QVariant> &notice : notified) {
                if (notice.at(0).toString().startsWith(QStringLiteral("Admin key")))
                    told.append(notice.at(1).toString());
            }
            QCOMPARE(told, problem ? QStringList{*problem} : QStringList());

            // Entering the file's key as the client's token ends it at once.
            if (launch == 2 && title == QLatin1String("Admin key does not match")) {
                m_api->setAdminToken(QStringLiteral("users-key"));
                QTRY_VERIFY(!banner->isVisible());
                QVERIFY(!app.serverManager()->adminKeyMismatch());
            }
            app.shutdown();
        }
    }

    // A user who removes the data folder to start afresh relaunches: the folder gets the key the
    // client kept from the first launch, not a new one the engine would then refuse it for.
    void relaunchWithoutTheDataFolderKeepsTheClientsKey()
    {
        const QString dataFolder = m_home + QStringLiteral("/.olvane");
        QString firstKey;
        for (int launch = 1; launch <= 2; ++launch) {
            // A new client as in a new process: its token can come only from the stored
            // preferences.
            m_api = std::make_unique<api::ApiClient>(); // a new process: only the stored preferences remain
            AppDelegate app(options());
            QSignalSpy configured(&app, &AppDelegate::configured);
            app.start();
            QSignalSpy notified(app.menuBar(), &MenuBarManager::notified);
            QVERIFY(configured.wait(15000));
            // The data folder is removed after each launch, so both launches prepare it anew.
            QVERIFY(app.isFirstRun());
            if (launch == 1)
                firstKey = m_api->adminToken();
            // Both launches must end with the first launch's key, in the client, the supervisor,
            // the preferences, config.toml and .admin_token.
            QVERIFY(!firstKey.isEmpty());
            QCOMPARE(m_api->adminToken(), firstKey);
            QCOMPARE(app.serverManager()->adminToken(), firstKey);
            QCOMPARE(engine::KeychainStore::getPref(AppDelegate::adminTokenKey), std::optional(firstKey));
            // The prepared config.toml is read as JSON to find auth.admin_key.
            const QJsonObject auth = QJsonDocument::fromJson(tomlFileAsJson(dataFolder + QStringLiteral("/config.toml")))
                                         .object()
                                         .value(QStringLiteral("auth"))
                                         .toObject();
            QCOMPARE(auth.value(QStringLiteral("admin_key")).toString(), firstKey);
            QFile tokenFile(dataFolder + QStringLiteral("/.admin_token"));
            QVERIFY(tokenFile.open(QIODevice::ReadOnly));
            // Compared as a whole, so the file holds the key with nothing around it.
            QCOMPARE(QString::fromUtf8(tokenFile.readAll()), firstKey);
            QCOMPARE(app.serverManager()->adminKeyMismatch(), std::nullopt);
            QTest::qWait(200);
            for (const QList<QVariant> &notice : notified)
                QVERIFY2(!notice.at(0).toString().startsWith(QStringLiteral("Admin key")), qPrintable(notice.at(1).toString()));
            app.shutdown();
            // Removes the prepared folder so the second launch starts without it, keeping only the
            // stored key.
            QVERIFY(QDir(dataFolder).removeRecursively());
        }
    }

    // The configuration is checked again at every engine launch: after the user fixed config.toml
    // and restarted the server (from the overview or the tray), the overview's banner goes and
    // the supervisor no longer reports it; a problem that newly turns up is told.
    void everyRestartChecksTheConfigurationAgain()
    {
        const QString configPath = m_home + QStringLiteral("/.olvane/config.toml");
        // Truncates before writing so each new text replaces the old one entirely; a failed check
        // returns only from the lambda.
        const auto writeConfig = [&configPath](const QByteArray &text) {
            QFile file(configPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(text), text.size());
        };
        QVERIFY(QDir().mkpath(QFileInfo(configPath).path()));
        // A key differing from the client's olvane-key stored next, so the first launch reports a
        // mismatch.
        writeConfig("[auth]\nadmin_key = \"users-key\"\n");
        engine::KeychainStore::setPref(AppDelegate::adminTokenKey, QStringLiteral("olvane-key"));

        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        QSignalSpy notified(app.menuBar(), &MenuBarManager::notified);
        QVERIFY(configured.wait(15000));
        auto *view = qobject_cast<DashboardView *>(app.dashboard()->rootView());
        QTRY_VERIFY(view->showsShell());
        auto *overview = qobject_cast<pages::OverviewView *>(view->currentPage());
        QVERIFY(overview);
        auto *banner = overview->findChild<ui::MessageBanner *>(QStringLiteral("configurationBanner"));
        QVERIFY(banner);
        QTRY_VERIFY(banner->isVisible());
        // One notice so far, from the first launch's check.
        QTRY_COMPARE(notified.size(), 1);
        QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("Admin key does not match"));
        QTRY_VERIFY(app.serverManager()->isRunning()); // a restart during the first launch is refused

        writeConfig("[auth]\nadmin_key = \"olvane-key\"\n");
        // Restarts from the overview after the file now holds the client's key; waitFor blocks
        // until the restart's coroutine ends.
        QCoro::waitFor(overview->state()->restartServer());
        QTRY_VERIFY(!banner->isVisible());
        QCOMPARE(app.serverManager()->adminKeyMismatch(), std::nullopt);
        // Clearing the problem sends no new notice.
        QCOMPARE(notified.size(), 1);

        // Broken anew, in a way Olvane cannot mend: told at the next restart from the tray.
        writeConfig("auth = { admin_key = \"\" }\n");
        app.menuBar()->action(MenuBarManager::Item::RestartServer)->trigger();
        // The tray restart checks the file too and sends the second notice.
        QTRY_COMPARE(notified.size(), 2);
        QCOMPARE(notified.at(1).at(0).toString(), QStringLiteral("Admin key not saved"));
        const std::optional<QString> problem = app.serverManager()->adminKeyProblem();
        QVERIFY(problem);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->message(), problem);
        app.shutdown();
    }

    // The client's key, read from the keyring, is one string shared by the keyring's cache, the
    // client and the supervisor. Restarts from the overview and the tray check the data folder
    // again with it, and leave it whole for all three.
    void restartsLeaveTheClientsKeyWhole()
    {
        // The engine logs each memory request here, so the key actually sent after the restarts
        // can be read back.
        const QString memories = m_root->filePath(QStringLiteral("memories.jsonl"));
        qputenv("OLVANE_STANDIN_MEMORIES", QFile::encodeName(memories));
        const auto restore = qScopeGuard([] { qunsetenv("OLVANE_STANDIN_MEMORIES"); });
        const QString key = QStringLiteral("olvane-key");
        QFile config(m_home + QStringLiteral("/.olvane/config.toml"));
        QVERIFY(QDir().mkpath(QFileInfo(config).path()));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[auth]\nadmin_key = \"olvane-key\"\n");
        config.close();
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(m_port));
        // Built from the characters of key as a separate string, so the checks after the restarts
        // compare with a copy that nothing in the application shares.
        engine::KeychainStore::setPref(AppDelegate::adminTokenKey, QString(key.constData(), key.size()));

        AppDelegate app(options());
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        QVERIFY(configured.wait(15000));
        auto *view = qobject_cast<DashboardView *>(app.dashboard()->rootView());
        QTRY_VERIFY(view->showsShell());
        auto *overview = qobject_cast<pages::OverviewView *>(view->currentPage());
        QVERIFY(overview);
        engine::ServerManager *server = app.serverManager();
        QTRY_VERIFY(server->isRunning());

        // Three restarts from the overview, each awaited, none of which may turn up a mismatch.
        for (int restart = 1; restart <= 3; ++restart) {
            QCoro::waitFor(overview->state()->restartServer());
            QTRY_VERIFY(server->isRunning());
            QCOMPARE(server->adminKeyMismatch(), std::nullopt);
        }
        for (int restart = 1; restart <= 3; ++restart) {
            // The tray action returns before the restart, so each round waits for a running engine
            // with a new pid.
            const qint64 before = server->engineProcessId();
            app.menuBar()->action(MenuBarManager::Item::RestartServer)->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(server->isRunning() && server->engineProcessId() != before, 15000);
            QCOMPARE(server->adminKeyMismatch(), std::nullopt);
        }
        QCOMPARE(overview->state()->configurationProblems(), QStringList());
        QCOMPARE(m_api->adminToken(), key);
        QCOMPARE(engine::KeychainStore::getPref(AppDelegate::adminTokenKey), std::optional(key));

        // The last restart's engine may still be coming up.
        const auto send = [this] {
            return QCoro::waitFor(api::MemoriesApi(api::RequestContext(m_api.get()))
                                      .createMemory(QStringLiteral("kept"), QStringLiteral("episodic"), QStringLiteral("user"),
                                                    QStringList(), false))
                .hasValue();
        };
        // Retried for up to 15 s because the last engine may not answer yet.
        QTRY_VERIFY_WITH_TIMEOUT(send(), 15000);
        QFile file(memories);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The last logged line is the request just sent; it must carry the stored key unchanged.
        const QJsonObject request = QJsonDocument::fromJson(file.readAll().trimmed().split('\n').constLast()).object();
        QCOMPARE(request.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + key);
        app.shutdown();
    }

    // Exchanges queued while the engine did not take them reach it once it answers again, with the
    // window closed: the dashboard's monitor sleeps then, the tray's health poll goes on.
    void queuedExchangesAreSentWithTheWindowClosed_data()
    {
        QTest::addColumn<bool>("engineDown");
        QTest::newRow("engine down, then back") << true;
        // The poll never saw it down (a restart between two polls): the queueing itself says so.
        QTest::newRow("refused while the poll saw it up") << false;
    }
    // The first ingest is refused and queued in the outbox with the window closed; once the tray's
    // poll sees a healthy engine the outbox sends it again.
    void queuedExchangesAreSentWithTheWindowClosed()
    {
        QFETCH(bool, engineDown);
        // A health body the tray reads as a running engine.
        const QByteArray healthy(R"({"status":"ok","version":"1","uptime_secs":1,)"
                                 R"("storage":{"memories_count":0,"entities_count":0,"events_count":0}})");
        HttpPeer engine;
        // In the first row health says 503 until the engine is marked healthy at 617; in the
        // second it is healthy throughout.
        engine.route("GET", "/health", engineDown ? HttpResponse::text("starting", 503) : HttpResponse::json(healthy));
        // The exchange itself is refused, what follows taken: a poll may come between the two.
        int ingests = 0;
        // Only the first POST is refused; every later one is taken, so a resend succeeds.
        engine.route("POST", "/v1/ingest/conversation", [&ingests](const HttpRequest &) {
            return ++ingests == 1 ? HttpResponse::text("unavailable", 503) : HttpResponse::json("{}");
        });
        // The client talks to the HTTP peer, not to the launched engine.
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, engine.baseUrl().toString());
        api::IngestOutbox outbox(m_api.get(), m_root->filePath(QStringLiteral("outbox.json")));
        StartupOptions startup = options();
        // The tray polls the peer, so its health state follows the routes set here.
        startup.trayHealthUrl = engine.url(QStringLiteral("/health"));
        startup.outbox = &outbox;

        AppDelegate app(startup);
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        QVERIFY(configured.wait(15000));
        // With the window closed only the tray's poll is left to notice the engine answering.
        app.dashboard()->close();
        // The tray has read the engine's state before the exchange fails.
        if (engineDown)
            QVERIFY(engine.waitForRequests(1, 15000));
        else
            QTRY_COMPARE_WITH_TIMEOUT(app.menuBar()->healthInfo().state, HealthInfo::State::Running, 15000);
        // The refused exchange stays queued: one pending entry.
        QCoro::waitFor(outbox.submit(QStringLiteral("question"), QStringLiteral("answer"), QStringLiteral("session")));
        QCOMPARE(outbox.pendingCount(), 1);

        // From here health is healthy, so the next tray poll is followed by sending the queue.
        engine.route("GET", "/health", HttpResponse::json(healthy));
        QTRY_COMPARE_WITH_TIMEOUT(outbox.pendingCount(), 0, 15000); // the poll runs every 5 s
        QVERIFY(!app.dashboard()->isVisible());
        const QList<HttpRequest> sent = engine.requests("POST", "/v1/ingest/conversation");
        // Two POSTs: the refused one and the resend carrying the same user message.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(sent.last().body).object().value(QStringLiteral("user_message")).toString(),
                 QStringLiteral("question"));
        app.shutdown();
    }

    // Drives SelectionCapture directly: text is trimmed before saving, blank text sends nothing
    // and reports nothing, and a refused save reports the server's reply and hands the text to the
    // keep callback.
    void selectionCaptureSavesTrimmedTextOrSaysWhyNot()
    {
        HttpPeer engine;
        engine.route("GET", "/health",
                     HttpResponse::json(R"({"status":"ok","version":"1","uptime_secs":1,)"
                                        R"("storage":{"memories_count":0,"entities_count":0,"events_count":0}})"));
        engine.route("POST", "/v1/memories", HttpResponse::json("{}", 201));
        m_api->setBaseUrl(engine.baseUrl().toString());
        QStringList reports;
        QStringList kept;
        pages::ActionContext actions(m_api.get());
        // The report callback records the title and the message as two entries; the keep callback
        // records the text handed back.
        SelectionCapture capture(
            &actions, [&](const QString &title, const QString &message) { reports << title << message; },
            [&](const QString &text) { kept << text; });

        // Three spaces and a newline are trimmed, leaving "hello" in a fixed memory body with the
        // service_capture tag.
        QVERIFY(QCoro::waitFor(capture.capture(QStringLiteral("   hello\n"))));
        QCOMPARE(QJsonDocument::fromJson(engine.lastRequest().body).object(),
                 (QJsonObject{{QStringLiteral("content"), QStringLiteral("hello")},
                              {QStringLiteral("memory_type"), QStringLiteral("episodic")},
                              {QStringLiteral("space"), QStringLiteral("user")},
                              {QStringLiteral("tags"), QJsonArray{QStringLiteral("service_capture")}},
                              {QStringLiteral("evergreen"), false}}));

        // Whitespace only gives false with no request and no report.
        QVERIFY(!QCoro::waitFor(capture.capture(QStringLiteral(" \n\t "))));
        QCOMPARE(engine.requests("POST", "/v1/memories").size(), 1);
        QVERIFY(reports.isEmpty());

        engine.route("POST", "/v1/memories", HttpResponse::text("store is read-only", 503));
        QVERIFY(!QCoro::waitFor(capture.capture(QStringLiteral("lost?"))));
        // One refusal gives two entries, a title and a message; the message holds the HTTP status,
        // the body text and where the text waits.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(1), QStringLiteral("HTTP 503: store is read-only\nThe text is waiting in Quick Capture (Alt+C)."));
        QCOMPARE(kept, QStringList{QStringLiteral("lost?")});
    }

    // "Send Selection" chosen twice for one text while the first still waits for the engine: one
    // memory. Another text sent meanwhile is saved too.
    void sameSelectionIsNotSavedTwice()
    {
        // Health answers 503 at first, so each capture waits and retries every 50 ms while the
        // duplicate and the other text are sent.
        HttpPeer engine;
        engine.route("GET", "/health", HttpResponse::text("starting", 503));
        engine.route("POST", "/v1/memories", HttpResponse::json("{}", 201));
        m_api->setBaseUrl(engine.baseUrl().toString());
        pages::ActionContext actions(m_api.get());
        SelectionCapture::Timings timings;
        timings.retryPause = 50ms;
        SelectionCapture capture(&actions, {}, {}, timings);

        auto first = capture.capture(QStringLiteral("the same text"));
        // Waits until the first capture has asked for health, so it is pending when the others
        // arrive.
        QTRY_VERIFY(!engine.requests("GET", "/health").isEmpty());
        // The same text after trimming, while the first is pending: returns false and saves
        // nothing.
        auto again = capture.capture(QStringLiteral("  the same text\n"));
        auto other = capture.capture(QStringLiteral("another text"));
        // Health now answers, so the pending captures go on to save.
        engine.route("GET", "/health",
                     HttpResponse::json(R"({"status":"ok","version":"1","uptime_secs":1,)"
                                        R"("storage":{"memories_count":0,"entities_count":0,"events_count":0}})"));
        QVERIFY(QCoro::waitFor(first));
        QVERIFY(!QCoro::waitFor(again));
        QVERIFY(QCoro::waitFor(other));
        QStringList saved;
        for (const HttpRequest &request : engine.requests("POST", "/v1/memories"))
            saved.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("content")).toString());
        // Sorted because the order of the two saves is not fixed.
        saved.sort();
        QCOMPARE(saved, (QStringList{QStringLiteral("another text"), QStringLiteral("the same text")}));
    }
};

// QTEST_MAIN builds a QApplication when the widgets module is linked, which the dashboard window
// and the style check need.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
