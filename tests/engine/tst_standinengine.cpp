#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::test;

// The stand-in engine is what every supervision test launches; these cases pin the behaviour
// those tests rely on.
class StandInEngineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Starts from the whole system environment and then adds or overrides each given variable. An
    // empty value is inserted as given, which is what endsAsTold passes for the column a row does
    // not use. On failure QVERIFY returns only from this helper, so the calling case carries on
    // with a process that never started.
    void launch(QProcess &process, const QStringList &arguments, const QMap<QString, QString> &variables)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        // The shared temporary directory becomes the working directory, which the first case
        // compares against the recorded workingDirectory.
        process.setWorkingDirectory(m_dir.path());
        process.start(standInEnginePath(), arguments);
        QVERIFY(process.waitForStarted(5000));
    }

    // Returns the HTTP status of GET /health. It gives -1 when no reply finishes within 5 s, and 0
    // when the reply finished without an HTTP status, as with a refused connection, because toInt
    // of an absent attribute is 0. The reply is declared after nam, so it is destroyed before its
    // access manager.
    int healthStatus(quint16 port)
    {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port)))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return -1;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private Q_SLOTS:
    void recordsItsStartAndServesHealthOnTheConfiguredPort()
    {
        const quint16 port = freeLocalPort();
        // The health check must answer on the [server] port, not the [storage] one, so both tables
        // carry a port.
        const QString config = m_dir.filePath(QStringLiteral("config.toml"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[storage]\nport = 1\n\n[server]\nhost = \"127.0.0.1\"\nport = %1\n").arg(port).toUtf8());
        file.close();
        const QString recordPath = m_dir.filePath(QStringLiteral("record.json"));

        QProcess process;
        // A value containing a space checks that environment values reach the process unsplit.
        launch(process, {QStringLiteral("--config"), config},
               {{QStringLiteral("OLVANE_STANDIN_RECORD"), recordPath}, {QStringLiteral("MARKER"), QStringLiteral("x y")}});
        const QJsonObject record = waitForStandInRecord(recordPath);
        QCOMPARE(record.value(QStringLiteral("arguments")).toArray(), QJsonArray({QStringLiteral("--config"), config}));
        // The record holds the canonical path, so the temporary directory is canonicalised before
        // comparing. The two differ wherever the temporary path runs through a symlink.
        QCOMPARE(record.value(QStringLiteral("workingDirectory")).toString(), QDir(m_dir.path()).canonicalPath());
        QCOMPARE(record.value(QStringLiteral("environment")).toObject().value(QStringLiteral("MARKER")).toString(), QStringLiteral("x y"));
        // A matching pid shows the record was written by the launched process itself and not by
        // some intermediate.
        QCOMPARE(record.value(QStringLiteral("pid")).toInteger(), process.processId());
        // The record can exist before the server listens, so the status is polled until it becomes
        // 200 or 5 s pass.
        QTRY_COMPARE_WITH_TIMEOUT(healthStatus(port), 200, 5000);
        process.kill();
        process.waitForFinished();
    }

    void startsSlowlyWhenTold()
    {
        const quint16 port = freeLocalPort();
        QProcess process;
        const QString recordPath = m_dir.filePath(QStringLiteral("slow.json"));
        // Here the port comes from an environment variable instead of a config file, and the start
        // is held back 1500 ms, well inside the 5 s poll below.
        launch(process, {}, {{QStringLiteral("OLVANE_STANDIN_PORT"), QString::number(port)},
                             {QStringLiteral("OLVANE_STANDIN_START_DELAY_MS"), QStringLiteral("1500")},
                             {QStringLiteral("OLVANE_STANDIN_RECORD"), recordPath}});
        QVERIFY(!waitForStandInRecord(recordPath).isEmpty());
        // The record already exists while nothing answers yet, which healthStatus reports as 0.
        QCOMPARE(healthStatus(port), 0);
        QTRY_COMPARE_WITH_TIMEOUT(healthStatus(port), 200, 5000);
        process.kill();
        process.waitForFinished();
    }

    void endsAsTold_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QProcess::ExitStatus>("status");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exit code") << QStringLiteral("3") << QString() << QProcess::NormalExit << 3;
        // A process killed by signal 9 is a CrashExit, and this row expects the signal number to
        // show up as the exit code.
        QTest::newRow("signal") << QString() << QStringLiteral("9") << QProcess::CrashExit << 9;
    }
    void endsAsTold()
    {
        QFETCH(QString, code);
        QFETCH(QString, signal);
        QFETCH(QProcess::ExitStatus, status);
        QFETCH(int, exitCode);
        QProcess process;
        // The process exits on its own after 100 ms. Both outputs are compared exactly, so it must
        // write the given text and nothing else.
        launch(process, {}, {{QStringLiteral("OLVANE_STANDIN_EXIT_AFTER_MS"), QStringLiteral("100")},
                             {QStringLiteral("OLVANE_STANDIN_EXIT_CODE"), code},
                             {QStringLiteral("OLVANE_STANDIN_EXIT_SIGNAL"), signal},
                             {QStringLiteral("OLVANE_STANDIN_STDOUT"), QStringLiteral("out line\n")},
                             {QStringLiteral("OLVANE_STANDIN_STDERR"), QStringLiteral("err line\n")}});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), status);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(process.readAllStandardOutput(), QByteArrayLiteral("out line\n"));
        QCOMPARE(process.readAllStandardError(), QByteArrayLiteral("err line\n"));
    }

    void ignoresTerminateWhenTold()
    {
        QProcess process;
        const QString recordPath = m_dir.filePath(QStringLiteral("ignoring.json"));
        launch(process, {}, {{QStringLiteral("OLVANE_STANDIN_IGNORE_SIGTERM"), QStringLiteral("1")},
                             {QStringLiteral("OLVANE_STANDIN_RECORD"), recordPath}});
        QVERIFY(!waitForStandInRecord(recordPath).isEmpty()); // written once SIGTERM is ignored
        process.terminate();
        // terminate sends SIGTERM. Still running after 300 ms shows it was ignored, and the
        // SIGKILL sent by kill then ends it as a crash.
        QVERIFY(!process.waitForFinished(300));
        process.kill();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }
};

QTEST_GUILESS_MAIN(StandInEngineTest)
#include "tst_standinengine.moc"
