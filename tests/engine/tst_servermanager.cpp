#include "engine/KeychainStore.h"
#include "engine/ServerManager.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace olvane::engine;
using namespace olvane::test;
using namespace std::chrono_literals;

namespace {

// Supervisor lines start with a UTC time stamp to the second and a space; capture 1 is the
// message. Engine output lines do not match.
const QRegularExpression supervisorLine(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (.*)$)"));

// Short timings keep each test to fractions of a second; tests that need a real delay copy it back
// from a default ServerTimings.
ServerTimings fastTimings()
{
    ServerTimings timings;
    timings.runningDelay = 50ms;
    timings.statusInterval = 100ms;
    timings.healthPause = 10ms;
    timings.stopGrace = 300ms;
    timings.quitGrace = 400ms;
    return timings;
}

} // namespace

class ServerManagerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // A pointer, so init() can replace the home folder for every test, while m_userFolders lasts
    // for the whole test case.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_record;

    std::unique_ptr<ServerManager> makeManager(const ServerTimings &timings = fastTimings())
    {
        EngineHome home(m_home->path());
        // The data folder exists before the manager is built; only
        // launchWaitsForTheBackgroundPreparation starts from a home without it.
        QDir().mkpath(home.olvaneDir());
        auto manager = std::make_unique<ServerManager>(home, timings);
        manager->setServerBinaryPath(standInEnginePath());
        return manager;
    }

    static void setStandIn(const char *name, const QByteArray &value) { qputenv(name, value); }

    QStringList logLines(const ServerManager &manager) const
    {
        QFile file(manager.serverLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A log that cannot be opened gives no lines. SkipEmptyParts also drops the empty piece
        // after the final line break, which the line count in the interleaving test relies on.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The messages of the supervisor's own lines, time stamps removed.
    QStringList supervisorMessages(const ServerManager &manager) const
    {
        QStringList messages;
        for (const QString &line : logLines(manager)) {
            const QRegularExpressionMatch match = supervisorLine.match(line);
            if (match.hasMatch())
                messages.append(match.captured(1));
        }
        return messages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        useTemporaryUserFolders(m_userFolders.path());
        // Set once, before any test, so anything stored per application uses test-only names.
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("servermanager"));
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_record = m_home->filePath(QStringLiteral("record.json"));
        for (const QString &name : QProcessEnvironment::systemEnvironment().keys()) {
            if (name.startsWith(QLatin1String("OLVANE_STANDIN_")))
                qunsetenv(name.toLatin1().constData());
        }
        qunsetenv("OLVANE_SYNC_API_KEY");
        setStandIn("OLVANE_STANDIN_RECORD", QFile::encodeName(m_record));
        // Both keychain secrets are emptied, so tokens stored by one row do not reach the next.
        for (const char *key : {"olvane.secret.syncApiKey", "olvane.secret.syncRefreshToken"})
            KeychainStore::setPref(QString::fromLatin1(key), QString());
    }

    // The data folder is prepared off the main thread; a launch asked for meanwhile waits for it
    // (the engine's working folder does not exist before), and a stop made meanwhile still wins.
    void launchWaitsForTheBackgroundPreparation_data()
    {
        QTest::addColumn<bool>("stoppedWhilePreparing");
        QTest::newRow("launch") << false;
        QTest::newRow("stopped while preparing") << true;
    }
    void launchWaitsForTheBackgroundPreparation()
    {
        QFETCH(bool, stoppedWhilePreparing);
        setStandIn("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        const EngineHome home(m_home->filePath(QStringLiteral("fresh-home")));
        // Precondition: the data folder does not exist yet, so the launch has something to wait
        // for.
        QVERIFY(!QFileInfo::exists(home.olvaneDir()));
        ServerManager manager(home, fastTimings());
        manager.setServerBinaryPath(standInEnginePath());
        QSignalSpy prepared(&manager, &ServerManager::firstRunPrepared);

        QCoro::Task<bool> preparing = manager.prepareFirstRunInBackground();
        // Both tasks start before either is awaited, so the launch begins while the preparation
        // still runs.
        QCoro::Task<LaunchResult> launch = manager.startServer();
        if (stoppedWhilePreparing)
            manager.stopAll();
        QVERIFY(QCoro::waitFor(std::move(preparing)));
        QCoro::waitFor(std::move(launch));
        // The preparation signal fires exactly once, even with a launch waiting on it.
        QCOMPARE(prepared.size(), 1);
        QVERIFY(!manager.adminToken().isEmpty());
        QVERIFY(QFile::exists(manager.configPath()));

        if (stoppedWhilePreparing) {
            // 300 ms is well past the 50 ms running delay, so a launch that went ahead anyway
            // would have written its record by then.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(m_record));
            QVERIFY(!manager.isRunning());
        } else {
            const QJsonObject record = waitForStandInRecord(m_record);
            // The record holds the resolved working folder, so the expected path is resolved too.
            QCOMPARE(record.value(QStringLiteral("workingDirectory")).toString(), QDir(manager.olvaneDir()).canonicalPath());
            QTRY_VERIFY(manager.isRunning());
        }
        manager.shutdownNow();
    }

    // The data folder removed while Olvane runs: the next launch makes it again, before the engine
    // reads it, with the key the client sends; for a client of another machine the local file's
    // key problems are not told.
    void launchChecksTheDataFolderAgainWithTheClientsToken()
    {
        setStandIn("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        auto manager = makeManager();
        // The pair is a flag and the client's key; after prepareFirstRun() the key is the admin
        // token.
        manager->setClientToken({true, QStringLiteral("client-key")});
        QVERIFY(manager->prepareFirstRun());
        QCOMPARE(manager->adminToken(), QStringLiteral("client-key"));
        QVERIFY(QDir(manager->olvaneDir()).removeRecursively());

        QSignalSpy changed(manager.get(), &ServerManager::configurationProblemsChanged);
        QVERIFY(QCoro::waitFor(manager->startServer()).isRunning());
        const QJsonObject toml = QJsonDocument::fromJson(tomlFileAsJson(manager->configPath())).object();
        QCOMPARE(toml.value(QStringLiteral("auth")).toObject().value(QStringLiteral("admin_key")).toString(), QStringLiteral("client-key"));
        QCOMPARE(manager->adminKeyMismatch(), std::nullopt);
        // A folder made afresh with the client's key raises no configuration problem, so the
        // signal stays silent.
        QVERIFY(changed.isEmpty());

        QFile config(manager->configPath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An empty admin_key in the configuration makes the next launch report a key problem and
        // emit the signal once.
        config.write("auth = { admin_key = \"\" }\n");
        config.close();
        manager->stopAll();
        QVERIFY(QCoro::waitFor(manager->startServer()).isRunning());
        QVERIFY(manager->adminKeyProblem());
        QCOMPARE(changed.size(), 1);
        // A client token with a false flag withdraws the problem and emits a second time.
        manager->setClientToken({false, QString()});
        QCOMPARE(manager->adminKeyProblem(), std::nullopt);
        QCOMPARE(changed.size(), 2);
        manager->shutdownNow();
    }

    // Every launch after the first checks the data folder again with the client's key. The key
    // is a string the supervisor alone holds, as one read from the keyring is: a launch that
    // dropped a reference it never took would free it under the supervisor.
    void everyLaunchLeavesTheClientsKeyWhole()
    {
        setStandIn("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        const QString key = QStringLiteral("client-key");
        auto manager = makeManager();
        // Built from raw characters, so this string shares no data with key, and the final
        // comparison checks the text rather than a shared buffer.
        manager->setClientToken({true, QString(key.constData(), key.size())});
        QVERIFY(manager->prepareFirstRun());
        // Four launches in turn, each stopped before the next, all with the same key.
        for (int launch = 1; launch <= 4; ++launch) {
            QVERIFY(QCoro::waitFor(manager->startServer()).isRunning());
            QCOMPARE(manager->adminKeyMismatch(), std::nullopt);
            QCOMPARE(manager->adminKeyProblem(), std::nullopt);
            manager->stopAll();
        }
        QCOMPARE(manager->adminToken(), key);
        manager->shutdownNow();
    }

    void launchesWithConfigFolderAndEnvironment_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("expectedToken"); // empty: the variable is not set
        QTest::addColumn<bool>("refresherCalled");
        QTest::newRow("no sync token") << QString() << QString() << QString() << false;
        QTest::newRow("access token only") << QStringLiteral("acc-1") << QString() << QStringLiteral("acc-1") << false;
        // Only when both tokens are stored is the refresher called; its answer "fresh" replaces
        // the stored access token in the engine's environment.
        QTest::newRow("both tokens") << QStringLiteral("acc-1") << QStringLiteral("ref-1") << QStringLiteral("fresh") << true;
    }
    void launchesWithConfigFolderAndEnvironment()
    {
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(QString, expectedToken);
        QFETCH(bool, refresherCalled);
        KeychainStore::setPref(QStringLiteral("olvane.secret.syncApiKey"), access);
        KeychainStore::setPref(QStringLiteral("olvane.secret.syncRefreshToken"), refresh);

        auto manager = makeManager();
        QStringList refresherArguments;
        manager->setTokenRefresher([&](QString a, QString r, std::chrono::milliseconds wait) -> QCoro::Task<QString> {
            // Records what the refresher received; the wait is given in milliseconds, and 10000 is
            // expected.
            refresherArguments = {a, r, QString::number(wait.count())};
            co_return QStringLiteral("fresh");
        });
        QCoro::waitFor(manager->startServer());

        const QJsonObject record = waitForStandInRecord(m_record);
        // The engine gets exactly two arguments: --config and the configuration path.
        QCOMPARE(record.value(QStringLiteral("arguments")).toArray(), QJsonArray({QStringLiteral("--config"), manager->configPath()}));
        QCOMPARE(record.value(QStringLiteral("workingDirectory")).toString(), QDir(manager->olvaneDir()).canonicalPath());
        const QJsonObject environment = record.value(QStringLiteral("environment")).toObject();
        QCOMPARE(environment.value(QStringLiteral("OLVANE_SERVER_CONFIG")).toString(), manager->configPath());
        QCOMPARE(environment.contains(QStringLiteral("OLVANE_SYNC_API_KEY")), !expectedToken.isEmpty());
        QCOMPARE(environment.value(QStringLiteral("OLVANE_SYNC_API_KEY")).toString(), expectedToken);
        // HOME reaches the engine unchanged.
        QCOMPARE(environment.value(QStringLiteral("HOME")).toString(), qEnvironmentVariable("HOME"));
        if (refresherCalled)
            QCOMPARE(refresherArguments, QStringList({access, refresh, QStringLiteral("10000")}));
        else
            QVERIFY(refresherArguments.isEmpty());
    }

    void reportsRunningOneSecondAfterLaunchAndOnlyOneEngine()
    {
        ServerTimings timings = fastTimings();
        // The default running delay and status interval are restored, so the one-second wait
        // before running is reported is measured for real.
        timings.runningDelay = ServerTimings().runningDelay;
        timings.statusInterval = ServerTimings().statusInterval;
        auto manager = makeManager(timings);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(manager->startServer());
        const qint64 pid = manager->engineProcessId();
        QVERIFY(processAlive(pid));
        // Right after startServer() the process lives but is not yet reported as running: that
        // only follows the running delay.
        QVERIFY(!manager->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 3000);
        // 950 ms leaves 50 ms of timer slack below one second.
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));

        // A second start while it runs changes nothing.
        QCoro::waitFor(manager->startServer());
        QCOMPARE(manager->engineProcessId(), pid);

        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY(!manager->isRunning());
        QCOMPARE(supervisorMessages(*manager).last(),
                 QStringLiteral("[Olvane] engine process killed by signal 9 (SIGKILL — usually the system ended it, for example when memory ran out)"));

        // After it ended by itself, a start launches a new engine.
        QCoro::waitFor(manager->startServer());
        QVERIFY(manager->engineProcessId() != 0);
        QVERIFY(manager->engineProcessId() != pid);
    }

    void statusTickReportsTheProcessState()
    {
        ServerTimings timings = fastTimings();
        // With a 60 s running delay, only the 100 ms status tick can report the engine as running
        // within the 3 s timeout.
        timings.runningDelay = 60s; // only the periodic check can report it
        auto manager = makeManager(timings);
        QCoro::waitFor(manager->startServer());
        QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 3000);
    }

    void logsHowTheEngineEnded_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("message");
        QTest::newRow("exit status") << QByteArray("3") << QByteArray() << QStringLiteral("[Olvane] engine process exited with status 3");
        QTest::newRow("exit status 0") << QByteArray("0") << QByteArray() << QStringLiteral("[Olvane] engine process exited with status 0");
        QTest::newRow("SIGTERM") << QByteArray() << QByteArray("15") << QStringLiteral("[Olvane] engine process killed by signal 15");
        QTest::newRow("SIGSEGV") << QByteArray() << QByteArray("11") << QStringLiteral("[Olvane] engine process killed by signal 11");
    }
    void logsHowTheEngineEnded()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, signal);
        QFETCH(QString, message);
        setStandIn("OLVANE_STANDIN_EXIT_AFTER_MS", "50");
        setStandIn("OLVANE_STANDIN_EXIT_CODE", code);
        setStandIn("OLVANE_STANDIN_EXIT_SIGNAL", signal);
        auto manager = makeManager();
        QCoro::waitFor(manager->startServer());
        // The exit line is the only supervisor message, so the launch itself logs nothing.
        QTRY_COMPARE(supervisorMessages(*manager), QStringList{message});
        QTRY_VERIFY(!manager->isRunning());
    }

    void engineEndedWithinItsFirstSecondIsNeverReportedRunning()
    {
        setStandIn("OLVANE_STANDIN_EXIT_AFTER_MS", "0");
        ServerTimings timings = fastTimings();
        timings.runningDelay = ServerTimings().runningDelay;
        // A 10 s status interval keeps the periodic check out of the window, so only the running
        // delay could report the engine as running.
        timings.statusInterval = 10s;
        auto manager = makeManager(timings);
        QSignalSpy changes(manager.get(), &ServerManager::isRunningChanged);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(manager->startServer());
        QTRY_VERIFY(!supervisorMessages(*manager).isEmpty());
        // The check below needs the engine to have ended before the running delay ran out; on a
        // slower start it proves nothing, so the row is skipped.
        if (clock.elapsed() >= timings.runningDelay.count())
            QSKIP("the stand-in engine took longer than the running delay to start and end");
        // Waits until 100 ms past the running delay, where a wrong report would already have been
        // made.
        QTest::qWait(int(timings.runningDelay.count() - clock.elapsed()) + 100);
        QVERIFY(changes.isEmpty());
        QVERIFY(!manager->isRunning());
    }

    void skipsMissingEngineAndLogsLaunchFailures()
    {
        auto manager = makeManager();
        manager->setServerBinaryPath(m_home->filePath(QStringLiteral("absent")));
        QCoro::waitFor(manager->startServer());
        QCOMPARE(manager->engineProcessId(), 0);
        // A missing executable is passed over without a launch and without even creating
        // server.log.
        QVERIFY(!QFile::exists(manager->serverLogPath()));

        // Executable bit set, but nothing the kernel can run.
        const QString broken = m_home->filePath(QStringLiteral("broken-engine"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The ELF magic byte followed by junk, so the kernel refuses to run it.
        file.write("\x7f" "ELF garbage");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        manager->setServerBinaryPath(broken);
        QCoro::waitFor(manager->startServer());
        QCOMPARE(manager->engineProcessId(), 0);
        const QStringList messages = supervisorMessages(*manager);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("[Olvane] failed to launch engine at ") + broken + QStringLiteral(": ")),
                 qPrintable(messages.first()));
        // The message must carry the system's reason after the colon, not end there.
        QVERIFY(messages.first().size() > (QStringLiteral("[Olvane] failed to launch engine at ") + broken + QStringLiteral(": ")).size());
        QVERIFY(!manager->isRunning());
    }

    void stopDuringLaunchPreparationWinsUnlessAStartFollows()
    {
        KeychainStore::setPref(QStringLiteral("olvane.secret.syncApiKey"), QStringLiteral("a"));
        KeychainStore::setPref(QStringLiteral("olvane.secret.syncRefreshToken"), QStringLiteral("r"));
        auto manager = makeManager();
        manager->setTokenRefresher([](QString a, QString, std::chrono::milliseconds) -> QCoro::Task<QString> {
            // The 200 ms sleep keeps the launch in its preparation when stopAll() comes.
            co_await QCoro::sleepFor(200ms);
            co_return a;
        });
        QCoro::Task<LaunchResult> launch = manager->startServer();
        manager->stopAll();
        QCoro::waitFor(std::move(launch));
        QCOMPARE(manager->engineProcessId(), 0);
        QVERIFY(!QFile::exists(m_record));

        // A restart made while a launch is prepared still ends with a running engine.
        QCoro::Task<LaunchResult> first = manager->startServer();
        // A restart made while the first start is still pending.
        QCoro::waitFor(manager->restartServer());
        QCoro::waitFor(std::move(first));
        QVERIFY(manager->engineProcessId() != 0);
        QVERIFY(!waitForStandInRecord(m_record).isEmpty());
    }

    void waitsForHealth_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // answers in turn; the last one repeats
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<int>("requests");
        // answered picks statuses[min(n, size - 1)]: here 503, 503, then 200, so the wait succeeds
        // after 3 requests.
        QTest::newRow("healthy at the third try") << QList<int>{503, 503, 200} << 0 << 30 << true << 3;
        QTest::newRow("never healthy: thirty tries") << QList<int>{500} << 0 << 30 << false << 30;
        // Each answer comes 400 ms late against a 100 ms request timeout, so all 3 attempts fail
        // and 3 requests are counted.
        QTest::newRow("answers too slowly") << QList<int>{200} << 400 << 3 << false << 3;
    }
    void waitsForHealth()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, delayMs);
        QFETCH(int, attempts);
        QFETCH(bool, healthy);
        QFETCH(int, requests);
        HttpPeer peer;
        int answered = 0;
        peer.route("GET", "/health", [&](const HttpRequest &) {
            const int status = statuses.at(qMin(answered++, statuses.size() - 1));
            return HttpResponse::json("{}", status).after(std::chrono::milliseconds(delayMs));
        });
        ServerTimings timings = fastTimings();
        timings.healthAttempts = attempts;
        timings.healthRequestTimeout = 100ms;
        auto manager = makeManager(timings);
        manager->setHealthUrl(peer.url(QStringLiteral("/health")));
        QCOMPARE(QCoro::waitFor(manager->waitForServerHealth()), healthy);
        QCOMPARE(peer.requestCount(), requests);
    }

    void healthWaitEndsWhenNothingListens()
    {
        ServerTimings timings = fastTimings();
        auto manager = makeManager(timings);
        manager->setHealthUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(freeLocalPort())));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(manager->waitForServerHealth()));
        // The bound is 29 pauses of the 10 ms healthPause, the gaps between 30 attempts; a wait
        // that gives up without pausing fails it.
        QVERIFY(clock.elapsed() >= 29 * 10);
    }

    void healthWaitFindsTheStandInEngine()
    {
        const quint16 port = freeLocalPort();
        setStandIn("OLVANE_STANDIN_PORT", QByteArray::number(port));
        setStandIn("OLVANE_STANDIN_START_DELAY_MS", "300");
        ServerTimings timings = fastTimings();
        timings.healthPause = 100ms;
        auto manager = makeManager(timings);
        manager->setHealthUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port)));
        QCoro::waitFor(manager->startServer());
        QVERIFY(QCoro::waitFor(manager->waitForServerHealth()));
    }

    void engineOutputAndSupervisorLinesInterleaveWithoutLoss()
    {
        auto manager = makeManager();
        {
            QFile old(manager->serverLogPath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            // This line must stay first in the log, so server.log is appended to, not cut.
            old.write("line from an earlier run\n");
        }
        setStandIn("OLVANE_STANDIN_STDERR", "engine error line\n");
        setStandIn("OLVANE_STANDIN_LINES", "150");
        setStandIn("OLVANE_STANDIN_LINE_INTERVAL_MS", "2");
        setStandIn("OLVANE_STANDIN_EXIT_AFTER_MS", "1500");
        QCoro::waitFor(manager->startServer());
        // Supervisor lines are written at the same 2 ms pace as the engine's 150 lines, so the two
        // writers interleave.
        for (int i = 1; i <= 150; ++i) {
            manager->appendToLog(QStringLiteral("supervisor line %1").arg(i));
            QTest::qWait(2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(supervisorMessages(*manager).contains(QStringLiteral("[Olvane] engine process exited with status 0")), 5000);

        const QStringList lines = logLines(*manager);
        QCOMPARE(lines.first(), QStringLiteral("line from an earlier run"));
        QVERIFY(lines.contains(QStringLiteral("engine error line")));
        const QStringList messages = supervisorMessages(*manager);
        for (int i = 1; i <= 150; ++i) {
            QVERIFY2(lines.contains(QStringLiteral("engine line %1").arg(i)), qPrintable(QString::number(i)));
            QVERIFY2(messages.contains(QStringLiteral("supervisor line %1").arg(i)), qPrintable(QString::number(i)));
        }
        // 303 lines: the earlier run's line, the stderr line, 150 engine lines, 150 supervisor
        // lines and the exit line.
        QCOMPARE(lines.size(), 1 + 1 + 150 + 150 + 1);
    }

    // A server.log that cannot be opened (a folder of that name: root opens any file) leaves the
    // engine our standard error for both its outputs. That must hold when it is a socket, as for
    // an application the desktop started, whose output goes to the journal.
    void unopenableLogLeavesTheEngineOurStandardError()
    {
        setStandIn("OLVANE_STANDIN_PORT", QByteArray::number(freeLocalPort()));
        setStandIn("OLVANE_STANDIN_STDOUT", "engine says out\n");
        setStandIn("OLVANE_STANDIN_STDERR", "engine says err\n");
        auto manager = makeManager();
        // A folder at the log's path, so opening server.log as a file fails.
        QVERIFY(QDir().mkpath(manager->serverLogPath()));

        int ends[2];
        // End 0 becomes this process's standard error and end 1 is read below; SOCK_CLOEXEC keeps
        // both ends out of the engine, which inherits only descriptor 2.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const auto closeReader = qScopeGuard([&ends] { ::close(ends[1]); });
        {
            // The real standard error is saved and restored once startServer() returns, while the
            // engine keeps its own copy of the socket.
            const int ownStderr = ::dup(STDERR_FILENO);
            QVERIFY(ownStderr >= 0);
            QCOMPARE(::dup2(ends[0], STDERR_FILENO), STDERR_FILENO);
            const auto restore = qScopeGuard([&] {
                ::dup2(ownStderr, STDERR_FILENO);
                ::close(ownStderr);
                ::close(ends[0]);
            });
            QCoro::waitFor(manager->startServer());
        }
        QVERIFY(!waitForStandInRecord(m_record).isEmpty());

        QByteArray received;
        QDeadlineTimer deadline(5s);
        // Reads until both lines have arrived or 5 s have passed.
        while (!(received.contains("engine says out") && received.contains("engine says err")) && !deadline.hasExpired()) {
            pollfd reader{ends[1], POLLIN, 0};
            // A timeout or error ends the loop, and the checks below then show what did arrive.
            if (::poll(&reader, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buffer[4096];
            const ssize_t count = ::read(ends[1], buffer, sizeof buffer);
            // A read of 0 means every writer has closed its end.
            if (count <= 0)
                break;
            received.append(buffer, count);
        }
        QVERIFY2(received.contains("engine says out"), received.constData());
        QVERIFY2(received.contains("engine says err"), received.constData());
        manager->shutdownNow();
    }

    void restartWaitsForTheOldEngineToExit()
    {
        // The engine ignores SIGTERM, so the restart must end it with SIGKILL, as the exit line
        // below shows.
        setStandIn("OLVANE_STANDIN_IGNORE_SIGTERM", "1");
        setStandIn("OLVANE_STANDIN_STDOUT", "engine up\n");
        ServerTimings timings = fastTimings();
        timings.runningDelay = 100ms;
        auto manager = makeManager(timings);
        QCoro::waitFor(manager->startServer());
        QTRY_VERIFY(manager->isRunning());
        const qint64 oldPid = manager->engineProcessId();
        QVERIFY(!waitForStandInRecord(m_record).isEmpty()); // written once SIGTERM is ignored

        QCoro::waitFor(manager->restartServer());
        const qint64 newPid = manager->engineProcessId();
        QVERIFY(newPid != 0 && newPid != oldPid);
        QVERIFY(!processAlive(oldPid));
        QTRY_VERIFY(manager->isRunning());
        QTest::qWait(250); // past any late report of the old engine and a few status ticks
        QVERIFY(manager->isRunning());

        // The old engine's exit line lies between the two engines' output.
        QTRY_COMPARE(logLines(*manager).count(QStringLiteral("engine up")), 2);
        const QStringList lines = logLines(*manager);
        const qsizetype firstUp = lines.indexOf(QStringLiteral("engine up"));
        const qsizetype secondUp = lines.lastIndexOf(QStringLiteral("engine up"));
        // Finds the old engine's exit line, with its time stamp, by pattern.
        const qsizetype exitLine = lines.indexOf(QRegularExpression(QStringLiteral(".* engine process killed by signal 9 .*")));
        QVERIFY2(firstUp >= 0 && firstUp < exitLine && exitLine < secondUp, qPrintable(lines.join(QLatin1Char('|'))));

        int running = 0;
        // Exactly one QProcess child may still be running: the new engine.
        for (QProcess *process : manager->findChildren<QProcess *>())
            running += process->state() == QProcess::Running;
        QCOMPARE(running, 1);
    }

    // A restart ends with whether the new engine runs, or why there is none.
    void restartSaysWhetherTheNewEngineRuns_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("problem"); // @ stands for the engine's path; empty: it runs
        QTest::newRow("restarted") << "restarted" << QString();
        QTest::newRow("no executable") << "no executable"
                                       << "The engine executable was not found next to Olvane: @";
        QTest::newRow("not launchable") << "not launchable"
                                        << "The engine could not be launched: ";
        QTest::newRow("exits at once") << "exits at once"
                                       << "The engine exited with status 3 right after it started; server.log says why.";
        QTest::newRow("launch under way") << "launch under way"
                                          << "The engine is already starting.";
        QTest::newRow("stopped meanwhile") << "stopped meanwhile"
                                           << "The engine was stopped before it came up.";
    }
    void restartSaysWhetherTheNewEngineRuns()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, problem);
        ServerTimings timings = fastTimings();
        // Long enough for an engine that exits as it starts to be gone, on a busy machine too.
        timings.runningDelay = scenario == u"exits at once" ? 3s : 300ms;
        auto manager = makeManager(timings);
        QCoro::waitFor(manager->startServer());
        const qint64 oldPid = manager->engineProcessId();
        QVERIFY(oldPid != 0);

        std::optional<QCoro::Task<LaunchResult>> launch;
        if (scenario == u"no executable") {
            manager->setServerBinaryPath(m_home->filePath(QStringLiteral("absent")));
        } else if (scenario == u"not launchable") {
            const QString broken = m_home->filePath(QStringLiteral("broken-engine"));
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x7f"
                       "ELF garbage");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            manager->setServerBinaryPath(broken);
        } else if (scenario == u"exits at once") {
            setStandIn("OLVANE_STANDIN_EXIT_AFTER_MS", "0");
            setStandIn("OLVANE_STANDIN_EXIT_CODE", "3");
        } else if (scenario == u"launch under way") {
            // The engine is stopped and a start is left pending, so the restart meets a launch
            // that is already under way.
            manager->stopAll();
            launch = manager->startServer();
        } else if (scenario == u"stopped meanwhile") {
            // The stop comes 200 ms into the restart, before the new engine's 300 ms running delay
            // has passed.
            QTimer::singleShot(200ms, manager.get(), [&manager] { manager->stopAll(); });
        }
        const LaunchResult result = QCoro::waitFor(manager->restartServer());
        // Replaces '@' with the engine path the manager actually uses.
        problem.replace(u'@', manager->serverBinaryPath());
        // A prefix is compared, because the launch failure text ends with the system's reason.
        QVERIFY2(problem.isEmpty() ? result.isRunning() : result.problem().startsWith(problem), qPrintable(result.problem()));
        QCOMPARE(result.isRunning(), problem.isEmpty());
        QTRY_VERIFY(!processAlive(oldPid));
        if (launch) {
            // The launch that was under way goes on.
            QCoro::waitFor(std::move(*launch));
            QTRY_VERIFY(manager->isRunning());
        } else {
            QCOMPARE(manager->isRunning(), result.isRunning());
            QCOMPARE(processAlive(manager->engineProcessId()), result.isRunning());
        }
        manager->shutdownNow();
    }

    void stopAndQuitAreBounded()
    {
        setStandIn("OLVANE_STANDIN_IGNORE_SIGTERM", "1");
        auto manager = makeManager();
        QCoro::waitFor(manager->startServer());
        QTRY_VERIFY(manager->isRunning());
        const qint64 pid = manager->engineProcessId();
        QVERIFY(!waitForStandInRecord(m_record).isEmpty()); // written once SIGTERM is ignored

        manager->stopAll();
        // A second stop right after the first is accepted and leaves the same state.
        manager->stopAll();
        QVERIFY(!manager->isRunning());
        QCOMPARE(manager->engineProcessId(), 0);
        QVERIFY(processAlive(pid)); // it ignores SIGTERM; the quit path deals with it

        QElapsedTimer clock;
        clock.start();
        manager->shutdownNow();
        // 1500 ms leaves room above the 300 ms stopGrace and 400 ms quitGrace of fastTimings.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!processAlive(pid));
    }
};

QTEST_GUILESS_MAIN(ServerManagerTest)
#include "tst_servermanager.moc"
