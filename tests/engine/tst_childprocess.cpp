/*
 * Tests runChildProcess by writing small shell scripts into a temporary folder, running them and
 * waiting on the task. Each run checks the result's outcome, crash flag, exit code and both
 * captured streams. One script path, "helper", is rewritten for every case, so cases must not run
 * in parallel.
 */
#include "engine/ChildProcess.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::engine;
using olvane::test::processAlive;
using olvane::test::waitForTask;
using namespace std::chrono_literals;

using Outcome = ChildProcessResult::Outcome;

class ChildProcessTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeScript(const QByteArray &body)
    {
        // Every call writes to the same path; Truncate drops the previous script's longer tail.
        const QString path = m_dir.filePath(QStringLiteral("helper"));
        QFile script(path);
        // An empty path signals a failed write, and callers verify it.
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        script.write("#!/bin/sh\n" + body);
        script.close();
        // Owner-only permissions, including execute, so the script can be started directly by its
        // shebang.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void finishedRuns_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // The arguments arrive as two separate values, the space and the quotes kept literally,
        // because no shell splits them.
        QTest::newRow("success") << QByteArray("echo \"$1|$2\"\n") << 0 << false << QByteArray("a b|'c'\n") << QByteArray();
        QTest::newRow("exit status") << QByteArray("echo out; echo err >&2; exit 3\n") << 3 << false << QByteArray("out\n")
                                     << QByteArray("err\n");
        // When crashed, the exit code is not compared; -1 there is only a placeholder.
        QTest::newRow("killed") << QByteArray("echo before; kill -9 $$\n") << -1 << true << QByteArray("before\n") << QByteArray();
        // Standard input is the null device: a helper that reads it ends at once instead of waiting.
        QTest::newRow("reads input") << QByteArray("exec cat\n") << 0 << false << QByteArray() << QByteArray();
        // 300000 bytes must all be captured from a single run.
        QTest::newRow("large output") << QByteArray("head -c 300000 /dev/zero\n") << 0 << false << QByteArray(300000, '\0') << QByteArray();
    }
    void finishedRuns()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const QString helper = writeScript(body);
        QVERIFY(!helper.isEmpty());

        // The same two arguments go to every case; only the "success" script echoes them.
        const ChildProcessResult result = waitForTask(runChildProcess(helper, {QStringLiteral("a b"), QStringLiteral("'c'")}, 20s));
        QCOMPARE(result.outcome, Outcome::Finished);
        QCOMPARE(result.crashed, crashed);
        if (!crashed)
            QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.standardOutput, out);
        QCOMPARE(result.standardError, err);
        QCOMPARE(result.succeeded(), !crashed && exitCode == 0);
    }

    void missingProgramFailsToStart()
    {
        const ChildProcessResult result = waitForTask(runChildProcess(m_dir.filePath(QStringLiteral("absent")), {}, 5s));
        QCOMPARE(result.outcome, Outcome::FailedToStart);
        QVERIFY(!result.succeeded());
        QVERIFY(!result.errorString.isEmpty());
    }

    // Past the time limit the helper is stopped within a bounded time, also when it ignores SIGTERM,
    // and what it wrote before is kept.
    void timeLimitStopsTheHelper_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ends on SIGTERM") << QByteArray("echo $$ > \"$0.pid\"; echo ready; exec sleep 30\n");
        QTest::newRow("ignores SIGTERM") << QByteArray("trap '' TERM; echo $$ > \"$0.pid\"; echo ready; exec sleep 30\n");
    }
    void timeLimitStopsTheHelper()
    {
        QFETCH(QByteArray, body);
        const QString helper = writeScript(body);
        // Removing a pid file left by the previous row keeps this reading from a stale run.
        QFile::remove(helper + QStringLiteral(".pid"));
        QElapsedTimer clock;
        clock.start();

        const ChildProcessResult result = waitForTask(runChildProcess(helper, {}, 1s));
        QCOMPARE(result.outcome, Outcome::TimedOut);
        QVERIFY(!result.succeeded());
        // Output written before the limit is returned even though the run timed out.
        QCOMPARE(result.standardOutput, QByteArray("ready\n"));
        // The limit, one second of grace after SIGTERM and the reaping after SIGKILL, with room to spare.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QFile pidFile(helper + QStringLiteral(".pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // The script wrote its own $$ and then exec'd sleep, so this is the pid of the sleeping
        // process that had to be stopped.
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(!processAlive(pid));
    }
};

QTEST_GUILESS_MAIN(ChildProcessTest)
#include "tst_childprocess.moc"
