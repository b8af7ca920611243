// Starting and restarting the engine through the client goes to the supervisor and never
// blocks the caller.
#include "api/ApiClient.h"

#include "engine/EngineHome.h"
#include "engine/ServerManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace olvane::api;
using namespace olvane::engine;
using namespace std::chrono_literals;

namespace {

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class ApiClientServerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_userFolders;
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        olvane::test::useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("apiclientserver"));
        qputenv("OLVANE_STANDIN_IGNORE_SIGTERM", "1");
    }

    void startAndRestartGoThroughTheSupervisor()
    {
        ServerTimings timings;
        timings.runningDelay = 50ms;
        timings.statusInterval = 100ms;
        timings.stopGrace = 300ms;
        timings.quitGrace = 400ms;
        EngineHome home(m_home.path());
        QDir().mkpath(home.olvaneDir());
        ServerManager manager(home, timings);
        manager.setServerBinaryPath(olvane::test::standInEnginePath());

        ApiClient api;
        api.setServerManager(&manager);
        QElapsedTimer clock;
        clock.start();
        api.startServer();
        QVERIFY(clock.elapsed() < 1000); // the start does not wait for the engine to answer
        QTRY_VERIFY(manager.isRunning());
        const qint64 oldPid = manager.engineProcessId();
        QTest::qWait(100); // the stand-in now ignores SIGTERM, so only a bounded stop ends it

        // Starting again while it runs leaves the same engine.
        api.startServer();
        QTest::qWait(100);
        QCOMPARE(manager.engineProcessId(), oldPid);

        clock.restart();
        api.restartServer();
        QVERIFY(clock.elapsed() < 1000); // the start does not wait for the engine to answer
        QTRY_VERIFY_WITH_TIMEOUT(manager.engineProcessId() != 0 && manager.engineProcessId() != oldPid, 5000);
        QVERIFY(!processAlive(oldPid));
        QTRY_VERIFY(manager.isRunning());
        int running = 0;
        for (QProcess *process : manager.findChildren<QProcess *>())
            running += process->state() == QProcess::Running;
        QCOMPARE(running, 1);
        manager.shutdownNow();
    }
};

QTEST_GUILESS_MAIN(ApiClientServerTest)
#include "tst_apiclientserver.moc"
