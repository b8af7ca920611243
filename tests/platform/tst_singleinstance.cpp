/*
 * Tests the single-instance mechanism in two parts. The first is InstanceRequest's encoding as one
 * JSON line, decoding it back and refusing malformed lines. The second is SingleInstance claiming
 * a local socket path, a later instance handing its request to the primary, fast failure when
 * nothing listens, taking over a leftover socket file, the private fallback folder used without
 * XDG_RUNTIME_DIR, and refusing peers of another user id. Paths live under m_dir, one temporary
 * folder for the whole class, so each test picks its own file names. claim() resolving true means
 * the process goes on starting; isPrimary() tells whether it listens.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <sys/stat.h>
#include <unistd.h>

using namespace olvane::platform;
using Action = InstanceRequest::Action;

class SingleInstanceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Rows cover byte order marks at the start and after a newline, empty text, and characters
    // that need escaping or end lines.
    void requestsSurviveTheWire_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("show") << int(Action::ShowDashboard) << QString();
        QTest::newRow("capture with lines and quotes") << int(Action::CaptureText) << QStringLiteral("  a \"b\"\n\tc — ü\n");
        QTest::newRow("capture of nothing") << int(Action::CaptureText) << QString();
        QTest::newRow("capture starting with U+FEFF") << int(Action::CaptureText) << QStringLiteral("\uFEFFa\n\uFEFFb");
        QTest::newRow("U+FEFF before a plain word") << int(Action::CaptureText) << QStringLiteral("\uFEFFa");
        QTest::newRow("only U+FEFF") << int(Action::CaptureText) << QStringLiteral("\uFEFF\uFEFF");
        QTest::newRow("emoji, controls and a backslash")
            << int(Action::CaptureText) << QStringLiteral("\U0001F389 \\ \u0001\u007f\u2028 e\u0301");
    }
    void requestsSurviveTheWire()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        const InstanceRequest request{Action(action), text};
        // An encoded request is a single line ending in its newline, so newlines inside the text
        // must be escaped within it.
        const QByteArray line = request.encode();
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        // Decoding must give back the same action and text, with the trailing newline accepted.
        QCOMPARE(InstanceRequest::decode(line), std::optional<InstanceRequest>(request));
    }

    // Another writer may escape what ours writes as is.
    void escapedTextIsDecoded()
    {
        const auto request = InstanceRequest::decode(R"({"action":"capture","text":"\uFEFFa\n\ufeffb"})");
        QVERIFY(request);
        QCOMPARE(request->text, QStringLiteral("\uFEFFa\n\uFEFFb"));
    }

    void malformedRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("not json") << QByteArray("show\n");
        QTest::newRow("unknown action") << QByteArray(R"({"action":"quit"})");
        QTest::newRow("capture without text") << QByteArray(R"({"action":"capture"})");
        // A top-level array is refused even though it is valid JSON.
        QTest::newRow("array") << QByteArray(R"(["show"])");
    }
    void malformedRequestsAreRefused()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!InstanceRequest::decode(line));
    }

    void secondInstanceHandsOverItsRequest()
    {
        const QString path = m_dir.filePath(QStringLiteral("one.instance"));
        SingleInstance first(path);
        QVERIFY(QCoro::waitFor(first.claim()));
        QVERIFY(first.isPrimary());
        // Only the user may connect.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());

        // A second claim on the same path finds the primary listening, resolves false and does not
        // become primary.
        SingleInstance second(path);
        QVERIFY(!QCoro::waitFor(second.claim()));
        QVERIFY(!second.isPrimary());

        QSignalSpy received(&first, &SingleInstance::requestReceived);
        // The text begins with U+FEFF to check that it arrives unchanged through the socket.
        const InstanceRequest capture{Action::CaptureText, QStringLiteral("\uFEFFselected text")};
        QVERIFY(QCoro::waitFor(SingleInstance::send(path, capture)));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).value<InstanceRequest>(), capture);
    }

    // A cold start finds nothing listening; the probe must say so at once, not after its time-out.
    void probeOfAnAbsentSocketIsImmediate_data()
    {
        QTest::addColumn<bool>("leftover");
        QTest::newRow("nothing at the path") << false;
        QTest::newRow("socket file left behind") << true;
    }
    void probeOfAnAbsentSocketIsImmediate()
    {
        QFETCH(bool, leftover);
        const QString path = m_dir.filePath(QStringLiteral("cold-%1.instance").arg(leftover));
        // Leaves the path as a crashed server would; if closing removed the socket file, an
        // ordinary file is put there so something still occupies the path.
        if (leftover) {
            QLocalServer crashed;
            QVERIFY(crashed.listen(path));
            crashed.close();
            QFile marker(path);
            if (!marker.exists()) {
                QVERIFY(marker.open(QIODevice::WriteOnly));
                marker.close();
            }
        }
        SingleInstance instance(path);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(instance.claim()));
        const qint64 claimed = clock.elapsed();
        QVERIFY(instance.isPrimary());
        // The 100 ms bound means claim must notice that nothing listens at once, not wait out a
        // connect time-out.
        QVERIFY2(claimed < 100, qPrintable(QStringLiteral("claim took %1 ms").arg(claimed)));

        clock.restart();
        // Sending to a path where nothing exists must fail just as quickly.
        QVERIFY(!QCoro::waitFor(SingleInstance::send(m_dir.filePath(QStringLiteral("absent.instance")), InstanceRequest{})));
        QVERIFY2(clock.elapsed() < 100, qPrintable(QStringLiteral("send took %1 ms").arg(clock.elapsed())));
    }

    // Without XDG_RUNTIME_DIR the socket lives in a folder of the temporary folder that only the
    // user may enter; anything at that path the user does not own as a real folder is refused.
    void fallbackFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("existing"); // what is at the folder's path beforehand
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("our folder, open to others") << QStringLiteral("open folder") << true;
        QTest::newRow("a link to our own folder") << QStringLiteral("link") << false;
        QTest::newRow("a file") << QStringLiteral("file") << false;
        QTest::newRow("another user's folder") << QStringLiteral("foreign folder") << false;
    }
    void fallbackFolderIsPrivate()
    {
        QFETCH(QString, existing);
        QFETCH(bool, accepted);
        // Only chown needs root; the other rows run as any user.
        if (existing == QLatin1String("foreign folder") && ::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir temp;
        // The environment is changed just for defaultSocketPath and restored right after that
        // call.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString appId = QStringLiteral("org.example.test");
        // Expected folder is <TMPDIR>/<appId>-<uid>, for example org.example.test-1000 for uid
        // 1000.
        const QString folder = temp.filePath(QStringLiteral("%1-%2").arg(appId).arg(::getuid()));
        const QByteArray native = QFile::encodeName(folder);
        if (existing == QLatin1String("open folder") || existing == QLatin1String("foreign folder")) {
            // chmod after mkdir gives 0777 regardless of the umask; the accepted row then expects
            // the folder narrowed to 0700.
            QVERIFY(::mkdir(native.constData(), 0777) == 0 && ::chmod(native.constData(), 0777) == 0);
            if (existing == QLatin1String("foreign folder"))
                QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        } else if (existing == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(temp.filePath(QStringLiteral("elsewhere"))));
            // A link to a folder we own is still refused.
            QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), folder));
        } else if (existing == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QString path = SingleInstance::defaultSocketPath(appId);
        qputenv("TMPDIR", savedTemp);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (!accepted) {
            // A refused folder yields an empty path.
            QCOMPARE(path, QString());
            // Without a path the application still starts, only alone.
            SingleInstance instance(path);
            // With an empty path claim still resolves true but the instance is not primary, and
            // sending to that path fails.
            QVERIFY(QCoro::waitFor(instance.claim()));
            QVERIFY(!instance.isPrimary());
            QVERIFY(!QCoro::waitFor(SingleInstance::send(path, InstanceRequest{})));
            return;
        }
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        struct stat info = {};
        // lstat does not follow a link, so the checks see the folder itself: a real directory,
        // mode exactly 0700, owned by us.
        QCOMPARE(::lstat(native.constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QCOMPARE(info.st_uid, ::getuid());
    }

    void runtimeFolderIsUsedWhenSet()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = SingleInstance::defaultSocketPath(QStringLiteral("org.example.test"));
        qputenv("XDG_RUNTIME_DIR", saved);
        // With XDG_RUNTIME_DIR set, the socket sits directly in it as <appId>.instance, with no
        // subfolder.
        QCOMPARE(path, runtime.filePath(QStringLiteral("org.example.test.instance")));
    }

    // Each end checks the other's user id: a listener of another user gets no request (the
    // capture text included) and is not taken for our instance; a client of another user is
    // dropped unheard.
    void peersOfAnotherUserAreRefused()
    {
        // Restores the real user-id check however the test exits.
        const auto restore = qScopeGuard([] { SingleInstance::setTrustedUserIdForTesting(std::nullopt); });
        const InstanceRequest capture{Action::CaptureText, QStringLiteral("secret selection")};

        // Their listener, our client.
        const QString theirs = m_dir.filePath(QStringLiteral("theirs.instance"));
        QLocalServer listener;
        QVERIFY(listener.listen(theirs));
        QByteArray overheard;
        connect(&listener, &QLocalServer::newConnection, &listener, [&] {
            QLocalSocket *socket = listener.nextPendingConnection();
            connect(socket, &QIODevice::readyRead, socket, [&overheard, socket] { overheard += socket->readAll(); });
        });
        // A trusted id other than ours makes the listener look like another user's.
        SingleInstance::setTrustedUserIdForTesting(::getuid() + 1);
        QVERIFY(!QCoro::waitFor(SingleInstance::send(theirs, capture)));
        SingleInstance ours(theirs);
        QVERIFY(QCoro::waitFor(ours.claim())); // runs on, alone
        QVERIFY(!ours.isPrimary());
        // Gives any stray bytes 50 ms to arrive before checking that nothing was overheard.
        QTest::qWait(50);
        QCOMPARE(overheard, QByteArray());

        // Our listener, their client.
        SingleInstance::setTrustedUserIdForTesting(std::nullopt);
        const QString path = m_dir.filePath(QStringLiteral("ours.instance"));
        SingleInstance primary(path);
        QVERIFY(QCoro::waitFor(primary.claim()));
        QVERIFY(primary.isPrimary());
        QSignalSpy received(&primary, &SingleInstance::requestReceived);
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(1000));
        // The trusted id changes after the connection is made; the primary then closes the client
        // without emitting requestReceived.
        SingleInstance::setTrustedUserIdForTesting(::getuid() + 1);
        client.write(capture.encode());
        client.flush();
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 0);

        // The same exchange between two ends of one user goes through.
        SingleInstance::setTrustedUserIdForTesting(std::nullopt);
        // With the real id trusted again, the same request is delivered.
        QVERIFY(QCoro::waitFor(SingleInstance::send(path, capture)));
        QTRY_COMPARE(received.size(), 1);
    }

    void leftoverSocketIsTakenOver()
    {
        const QString path = m_dir.filePath(QStringLiteral("stale.instance"));
        {
            // A socket file nobody serves any more, as a crashed instance leaves behind.
            QLocalServer crashed;
            // The leftover socket is created owner-only, as a real instance's is.
            crashed.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(crashed.listen(path));
            crashed.close();
            QFile marker(path);
            if (!marker.exists()) {
                QVERIFY(marker.open(QIODevice::WriteOnly));
                marker.close();
            }
        }
        SingleInstance instance(path);
        QVERIFY(QCoro::waitFor(instance.claim()));
        QVERIFY(instance.isPrimary());
    }

    void nothingToSendToWhenNoneRuns()
    {
        // Even with a 300 ms time-out given, sending to a path where nothing listens resolves
        // false.
        QVERIFY(!QCoro::waitFor(SingleInstance::send(m_dir.filePath(QStringLiteral("none.instance")),
                                                     InstanceRequest{}, std::chrono::milliseconds(300))));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
