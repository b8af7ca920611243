#include "platform/SingleInstance.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane::platform;
using Action = InstanceRequest::Action;

class SingleInstanceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void requestsSurviveTheWire_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("show") << int(Action::ShowDashboard) << QString();
        QTest::newRow("capture with lines and quotes") << int(Action::CaptureText) << QStringLiteral("  a \"b\"\n\tc — ü\n");
        QTest::newRow("capture of nothing") << int(Action::CaptureText) << QString();
        QTest::newRow("capture starting with U+FEFF") << int(Action::CaptureText) << QStringLiteral("\uFEFFa\n\uFEFFb");
    }
    void requestsSurviveTheWire()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        const InstanceRequest request{Action(action), text};
        const QByteArray line = request.encode();
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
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

        SingleInstance second(path);
        QVERIFY(!QCoro::waitFor(second.claim()));
        QVERIFY(!second.isPrimary());

        QSignalSpy received(&first, &SingleInstance::requestReceived);
        const InstanceRequest capture{Action::CaptureText, QStringLiteral("selected text")};
        QVERIFY(QCoro::waitFor(SingleInstance::send(path, capture)));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).value<InstanceRequest>(), capture);
    }

    void leftoverSocketIsTakenOver()
    {
        const QString path = m_dir.filePath(QStringLiteral("stale.instance"));
        {
            // A socket file nobody serves any more, as a crashed instance leaves behind.
            QLocalServer crashed;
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
        QVERIFY(!QCoro::waitFor(SingleInstance::send(m_dir.filePath(QStringLiteral("none.instance")),
                                                     InstanceRequest{}, std::chrono::milliseconds(300))));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
