/*
 * Exercises TunnelManager, which looks for an executable helper in a list of folders, launches it
 * and reads its output for a tunnel URL. It reports progress through TunnelState and stateChanged.
 * Before each test, init gives it a fresh temporary folder and turns the tunnel setting on. Each
 * test then writes a shell-script helper there and drives start, stop(true) and shutdownNow,
 * watching the state and the pids recorded in the launches file. The scripts cover a normal run, a
 * silent helper that ignores SIGTERM, repeated exits, an exit while the setting is off and a
 * binary that cannot launch. fastTimings shrinks every delay, so restarts and kills play out
 * within seconds.
 */
#include "engine/TunnelManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace olvane::engine;
using olvane::test::processAlive;
using namespace std::chrono_literals;

namespace {

// Restart gaps are checked against multiples of restartStep (100, 200, 300 ms), and kill checks
// wait 3 s, well beyond killGrace.
TunnelTimings fastTimings()
{
    TunnelTimings timings;
    timings.startTimeout = 5s;
    timings.restartStep = 100ms;
    timings.killGrace = 300ms;
    timings.quitGrace = 300ms;
    return timings;
}

// The URL the scripts print; running states are compared against it.
const QString url = QStringLiteral("https://quick-test-1.trycloudflare.com");

} // namespace

// The helper in these tests is a shell script named cloudflared; each start appends its process
// id to "launches" beside it.
class TunnelManagerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Recreated in init, so every test starts with no launches file and its own helper.
    std::unique_ptr<QTemporaryDir> m_bin;

    void writeHelper(const QString &folder, const QByteArray &body)
    {
        QDir().mkpath(folder);
        QFile script(QDir(folder).filePath(QStringLiteral("cloudflared")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The header writes the shell's pid before the body runs, so a launch is recorded even
        // when the body exits at once.
        script.write("#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/launches\"\n" + body);
        script.close();
        // Owner-only execute permission; findsTheHelper shows that a file without it is not
        // picked.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QList<qint64> launches() const
    {
        QList<qint64> pids;
        QFile file(m_bin->filePath(QStringLiteral("launches")));
        if (file.open(QIODevice::ReadOnly)) {
            // Splitting on '\n' leaves an empty last element after the final newline, which the
            // check below skips.
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    pids.append(line.toLongLong());
            }
        }
        return pids;
    }

    int aliveHelpers() const
    {
        int alive = 0;
        // Counts the recorded pids that processAlive still reports as running.
        for (qint64 pid : launches())
            alive += processAlive(pid);
        return alive;
    }

    std::unique_ptr<TunnelManager> makeManager(const TunnelTimings &timings = fastTimings())
    {
        return std::make_unique<TunnelManager>(timings, QStringList{m_bin->path()});
    }

    // Turned off only in exitWhileDisabledFailsAtOnce; init sets it back on for every test.
    static void setEnabled(bool enabled) { QSettings().setValue(QStringLiteral("zelTunnelEnabled"), enabled); }

private Q_SLOTS:
    void initTestCase()
    {
        olvane::test::useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tunnelmanager"));
    }

    void init()
    {
        m_bin = std::make_unique<QTemporaryDir>();
        // Each test starts with the setting on, so a failed run may be restarted.
        setEnabled(true);
    }

    void findsTheHelper()
    {
        const QString first = m_bin->filePath(QStringLiteral("first"));
        const QString second = m_bin->filePath(QStringLiteral("second"));
        writeHelper(second, "exit 0\n");
        // The first folder has no helper yet, so the second one is found.
        TunnelManager manager(fastTimings(), {first, second});
        QCOMPARE(manager.binaryPath(), QDir(second).filePath(QStringLiteral("cloudflared")));

        // A file that is not executable does not count.
        QDir().mkpath(first);
        QFile plain(QDir(first).filePath(QStringLiteral("cloudflared")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // binaryPath is looked up again on each call. A plain file in the first folder still
        // leaves the second folder's helper, but once the first folder holds an executable helper
        // it takes over without a new manager.
        QCOMPARE(manager.binaryPath(), QDir(second).filePath(QStringLiteral("cloudflared")));
        writeHelper(first, "exit 0\n");
        QCOMPARE(manager.binaryPath(), QDir(first).filePath(QStringLiteral("cloudflared")));

        // With no helper in any folder the state is notInstalled, and start leaves it that way.
        TunnelManager missing(fastTimings(), {m_bin->filePath(QStringLiteral("none"))});
        QCOMPARE(missing.state(), TunnelState::notInstalled());
        QVERIFY(!missing.binaryAvailable());
        missing.start();
        QCOMPARE(missing.state(), TunnelState::notInstalled());

        QVERIFY(TunnelManager::defaultSearchFolders().contains(QStringLiteral("/usr/bin")));
        // No default search folder may contain this substring.
        QVERIFY(!TunnelManager::defaultSearchFolders().join(QLatin1Char(' ')).contains(QStringLiteral("homebrew")));
    }

    void picksTheUrlFromOutputSplitInsideACharacter()
    {
        // "é" is cut between two writes; the URL follows in the second one.
        writeHelper(m_bin->path(), "echo \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                                   "printf 'INF caf\\303'; sleep 0.3; printf '\\251 |  " + url.toUtf8() + "  |\\n'\n"
                                   "exec sleep 60\n");
        // The script splits a two-byte character across two writes with a pause between, then
        // prints the URL and sleeps.
        auto manager = makeManager();
        QSignalSpy states(manager.get(), &TunnelManager::stateChanged);
        manager->start();
        QCOMPARE(manager->state(), TunnelState::starting());
        // start while starting must not launch a second helper.
        manager->start(); // no second helper while starting
        QTRY_COMPARE(manager->state(), TunnelState::running(url));
        // Neither may start while running; launches below stays at one.
        manager->start();
        QCOMPARE(launches().size(), 1);
        // The two halves of the character must be joined in the kept output, not dropped or
        // replaced.
        QVERIFY2(manager->output().contains(QStringLiteral("INF café |")), qPrintable(manager->output()));
        // Exactly two changes are expected: starting, then running.
        QCOMPARE(states.size(), 2);

        QFile arguments(m_bin->filePath(QStringLiteral("arguments")));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The helper echoes "$@", so this is the exact command line it was given.
        QCOMPARE(arguments.readAll(), QByteArrayLiteral("tunnel --no-autoupdate --url http://127.0.0.1:8080\n"));
    }

    void givesUpWithoutUrlAndKillsAHelperIgnoringTheStop()
    {
        // The helper ignores SIGTERM, writes 70000 'x' bytes with no newline and no URL, then
        // sleeps.
        writeHelper(m_bin->path(), "trap '' TERM\nhead -c 70000 /dev/zero | tr '\\0' x\nexec sleep 60\n");
        TunnelTimings timings = fastTimings();
        // A 1 s timeout lets the failure arrive well within the 5 s wait.
        timings.startTimeout = 1s;
        auto manager = makeManager(timings);
        manager->start();
        QTRY_COMPARE_WITH_TIMEOUT(manager->state(),
                                  TunnelState::failed(QStringLiteral("Timed out waiting for the tunnel URL. Check your internet connection and try again.")),
                                  5000);
        // 70000 bytes were written but the kept output must stay between 16000 and 64000
        // characters, so the output log is capped.
        QVERIFY(manager->output().size() <= 64000);
        QVERIFY(manager->output().size() >= 16000);
        const qint64 pid = launches().value(0);
        // Just after the failure the helper is still alive because it ignored SIGTERM; it must die
        // once the kill grace has passed.
        QVERIFY(processAlive(pid)); // SIGTERM ignored ...
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 3000); // ... SIGKILL after the grace
        // The later kill must not change the failed state.
        QCOMPARE(manager->state().kind(), TunnelState::Kind::Failed);
    }

    void restartsWithGrowingDelaysThenFails()
    {
        // Each run records a nanosecond timestamp and exits with code 7.
        writeHelper(m_bin->path(), "date +%s%N >> \"$(dirname \"$0\")/times\"\nexit 7\n");
        auto manager = makeManager();
        manager->start();
        const QString failure = QStringLiteral("The tunnel stopped unexpectedly (exit 7). Check your internet connection and turn it on again.");
        QTRY_COMPARE_WITH_TIMEOUT(manager->state(), TunnelState::failed(failure), 5000);
        // One first run plus three restarts, then the manager gives up with the exit code in its
        // message.
        QCOMPARE(launches().size(), 4);

        QFile file(m_bin->filePath(QStringLiteral("times")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> times = file.readAll().trimmed().split('\n');
        QCOMPARE(times.size(), 4);
        for (int restart = 1; restart <= 3; ++restart) {
            // Nanoseconds are turned into milliseconds. Restart n must come at least n ×
            // restartStep after the run before it, that is 100, 200 and 300 ms.
            const qint64 gapMs = (times.at(restart).toLongLong() - times.at(restart - 1).toLongLong()) / 1000000;
            QVERIFY2(gapMs >= 100 * restart, qPrintable(QStringLiteral("restart %1 after %2 ms").arg(restart).arg(gapMs)));
        }
    }

    void exitWhileDisabledFailsAtOnce()
    {
        writeHelper(m_bin->path(), "exit 3\n");
        // With the setting off, the first exit must fail at once rather than schedule a restart.
        setEnabled(false);
        auto manager = makeManager();
        manager->start();
        QTRY_COMPARE(manager->state().kind(), TunnelState::Kind::Failed);
        QVERIFY(manager->state().message().contains(QStringLiteral("(exit 3)")));
        // Longer than the first restart delay of 100 ms, so a restart would have shown up in
        // launches.
        QTest::qWait(300);
        QCOMPARE(launches().size(), 1);
    }

    void launchFailureIsReported()
    {
        QFile broken(m_bin->filePath(QStringLiteral("cloudflared")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The literal is split after "\x7f" because a hex escape takes every following hex digit,
        // and "E" and "F" would otherwise be absorbed into it. The file starts like an executable
        // but cannot run, so launching fails.
        broken.write("\x7f" "ELF not really");
        broken.close();
        broken.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        auto manager = makeManager();
        manager->start();
        QTRY_COMPARE(manager->state().kind(), TunnelState::Kind::Failed);
        // The message starts with this prefix; the launch error follows it.
        QVERIFY2(manager->state().message().startsWith(QStringLiteral("Could not launch cloudflared: ")), qPrintable(manager->state().message()));
    }

    void togglingOffAndOnLeavesExactlyOneHelper()
    {
        // The helper prints the URL at once, then ignores SIGTERM while it sleeps.
        writeHelper(m_bin->path(), "trap '' TERM\nprintf '" + url.toUtf8() + "\\n'\nexec sleep 60\n");
        auto manager = makeManager();
        manager->start();
        QTRY_COMPARE(manager->state(), TunnelState::running(url));
        QTest::qWait(50);

        manager->stop(true);
        // The state is stopped at once, even though the old helper is still alive.
        QCOMPARE(manager->state(), TunnelState::stopped());
        manager->start();
        QTRY_COMPARE(manager->state(), TunnelState::running(url));
        // The restart launched a second helper while the first was still alive.
        QCOMPARE(launches().size(), 2);
        // The first helper ignored SIGTERM and is killed later; its exit must not touch the new one.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(launches().first()), 3000);
        QTest::qWait(100);
        // The old helper's exit must leave the new run in the running state.
        QCOMPARE(manager->state(), TunnelState::running(url));
        QCOMPARE(aliveHelpers(), 1);
    }

    void togglingDuringARestartDelayLeavesExactlyOneHelper()
    {
        // The first run exits at once, later runs keep going.
        writeHelper(m_bin->path(), "if [ \"$(wc -l < \"$(dirname \"$0\")/launches\")\" -eq 1 ]; then exit 1; fi\nexec sleep 60\n");
        TunnelTimings timings = fastTimings();
        // A 300 ms restart delay leaves a window for stop and start while the restart is pending.
        timings.restartStep = 300ms;
        auto manager = makeManager(timings);
        manager->start();
        QTRY_VERIFY(launches().size() == 1 && !processAlive(launches().first()));
        // After the exit, the manager waits for its restart while reporting starting.
        QTRY_COMPARE(manager->state(), TunnelState::starting()); // waiting to restart
        manager->stop(true);
        manager->start();
        // The restart planned before the toggle must not fire and launch a third helper.
        QTest::qWait(700); // past the restart that was planned
        QCOMPARE(launches().size(), 2);
        QCOMPARE(aliveHelpers(), 1);
        // The second helper never prints a URL, so the state stays starting.
        QCOMPARE(manager->state(), TunnelState::starting());
    }

    void shutdownIsBounded()
    {
        writeHelper(m_bin->path(), "trap '' TERM\nprintf '" + url.toUtf8() + "\\n'\nexec sleep 60\n");
        auto manager = makeManager();
        manager->start();
        QTRY_COMPARE(manager->state(), TunnelState::running(url));
        QElapsedTimer clock;
        clock.start();
        // shutdownNow must return within 1500 ms and leave the helper dead, even though the helper
        // ignores SIGTERM.
        manager->shutdownNow();
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!processAlive(launches().first()));
    }
};

QTEST_GUILESS_MAIN(TunnelManagerTest)
#include "tst_tunnelmanager.moc"
