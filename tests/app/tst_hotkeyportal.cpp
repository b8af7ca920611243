// The global Alt+C in a Wayland session, through a stand-in desktop portal on a private session
// bus: what is asked of the portal, a press toggling the panel, and a portal that is missing or
// refuses leaving one log line and a working tray. Skipped when dbus-daemon is not installed.

#include "TrayFixture.h"
#include "app/QuickCapturePanel.h"
#include "platform/GlobalHotKey.h"
#include "support/LogRecorder.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;

namespace {
// main sets this before any test runs, and initTestCase skips every test when it is false.
bool g_busAvailable = false;
} // namespace

class HotKeyPortalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;
    // Holds the record file the portal stub writes its received calls to.
    QTemporaryDir m_scratch;
    std::unique_ptr<TrayFixture> m_fixture;
    // One stub process per test at most. cleanup kills it, so each test starts without a portal.
    std::unique_ptr<QProcess> m_portal;

    QString recordPath() const { return m_scratch.filePath(QStringLiteral("portal.json")); }

    bool startPortal(const QString &mode)
    {
        // Removing the old record ensures portalCalls reports only calls from this stub run.
        QFile::remove(recordPath());
        m_portal = std::make_unique<QProcess>();
        m_portal->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The distribution's interpreter carries the D-Bus bindings.
        m_portal->start(QStringLiteral("/usr/bin/python3"),
                        {qEnvironmentVariable("OLVANE_SOURCE_DIR") + QStringLiteral("/tests/support/portal_stub.py"), recordPath(), mode});
        // The stub prints ready once it is serving. Anything else, or no line within 10 s, fails
        // the start.
        return m_portal->waitForReadyRead(10000) && m_portal->readLine().trimmed() == "ready";
    }

    QJsonArray portalCalls() const
    {
        QFile file(recordPath());
        // A missing or unreadable record reads as no calls, and a non-array file also yields an
        // empty array.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    }

    // A press on the desktop, as the portal reports it.
    void press(const QString &shortcutId)
    {
        // Asks the stub, under the portal's bus name, to report an activation of shortcutId as if
        // the desktop saw the key.
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/olvane/stub"),
                                                           QStringLiteral("org.olvane.PortalStub"), QStringLiteral("Activate"));
        call.setArguments({shortcutId});
        // Blocking call with a 5 s limit. The compare fails the test when no normal reply comes
        // back.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    static bool finishedRegistration(platform::GlobalHotKey *hotKey, bool expected)
    {
        QSignalSpy finished(hotKey, &platform::GlobalHotKey::registrationFinished);
        // Only the first emission within 10 s is checked. A timeout or a different outcome both
        // return false.
        return finished.wait(10000) && finished.first().at(0).toBool() == expected;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_busAvailable)
            QSKIP("dbus-daemon is not installed");
        // The address set in main is saved here and put back after useTemporaryUserFolders, so the
        // application keeps using the private bus.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        useTemporaryUserFolders(m_userFolders.path());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("hotkeyportal"));
        ui::initResources();
        m_fixture = std::make_unique<TrayFixture>();
    }

    void cleanup()
    {
        if (m_portal) {
            m_portal->kill();
            m_portal->waitForFinished();
            m_portal.reset();
        }
    }

    void bindsThroughThePortalAndTogglesThePanel()
    {
        QVERIFY(platform::GlobalHotKey::sessionIsWayland());
        QVERIFY(startPortal(QStringLiteral("accept")));
        auto manager = m_fixture->makeManager(true);
        QVERIFY(finishedRegistration(manager->hotKey(), true));
        QVERIFY(manager->hotKey()->isThroughPortal());

        const QJsonArray calls = portalCalls();
        // Exactly two calls, in order: one session is created, then one shortcut is bound to it.
        QCOMPARE(calls.size(), 2);
        const QJsonObject create = calls.at(0).toObject();
        QCOMPARE(create.value(QStringLiteral("method")).toString(), QStringLiteral("CreateSession"));
        const QString sessionToken = create.value(QStringLiteral("options")).toObject().value(QStringLiteral("session_handle_token")).toString();
        QVERIFY(!sessionToken.isEmpty());
        const QJsonObject bind = calls.at(1).toObject();
        QCOMPARE(bind.value(QStringLiteral("method")).toString(), QStringLiteral("BindShortcuts"));
        // The bound session's path must end in the token the application chose when creating it.
        QVERIFY(bind.value(QStringLiteral("session")).toString().endsWith(QLatin1Char('/') + sessionToken));
        const QJsonArray expected{QJsonArray{QStringLiteral("quick-capture"),
                                             QJsonObject{{QStringLiteral("description"), QStringLiteral("Quick Capture")},
                                                         {QStringLiteral("preferred_trigger"), QStringLiteral("ALT+c")}}}};
        QCOMPARE(bind.value(QStringLiteral("shortcuts")).toArray(), expected);

        QuickCaptureWindowController *controller = manager->quickCapture();
        press(QStringLiteral("quick-capture"));
        // The first press shows the panel, and the second press removes it entirely rather than
        // just hiding it.
        QTRY_VERIFY(controller->isPanelVisible());
        press(QStringLiteral("quick-capture"));
        QTRY_VERIFY(!controller->panel());
        // Another shortcut of the session is not ours.
        press(QStringLiteral("something-else"));
        QTest::qWait(300);
        QVERIFY(!controller->panel());

        // Letting go of the hot key closes the portal session.
        const QString session = bind.value(QStringLiteral("session")).toString();
        manager.reset();
        // Destroying the manager must send Close for the same session path that BindShortcuts
        // used.
        QTRY_VERIFY(portalCalls().contains(QJsonObject{{QStringLiteral("method"), QStringLiteral("Close")}, {QStringLiteral("session"), session}}));
    }

    void unavailablePortalSaysSoOnce_data()
    {
        QTest::addColumn<QString>("mode"); // empty: nothing owns the portal's name
        QTest::addColumn<QString>("reason");
        QTest::newRow("no portal") << QString() << QStringLiteral("offers no global shortcuts");
        QTest::newRow("portal without global shortcuts") << QStringLiteral("no-shortcuts") << QStringLiteral("offers no global shortcuts");
        QTest::newRow("session refused") << QStringLiteral("refuse-session") << QStringLiteral("refused a shortcuts session");
        QTest::newRow("shortcut refused") << QStringLiteral("refuse-bind") << QStringLiteral("refused the shortcut");
    }
    // Each row must end with a failed registration, one log line naming the reason, and a working
    // tray item.
    void unavailablePortalSaysSoOnce()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        if (!mode.isEmpty())
            QVERIFY(startPortal(mode));
        const LogRecorder log;
        auto manager = m_fixture->makeManager(true);
        QVERIFY(finishedRegistration(manager->hotKey(), false));
        QVERIFY(!manager->hotKey()->isRegistered());
        // The second attempt fails too. The count of 1 below shows the unavailability line is
        // logged only once.
        manager->hotKey()->registerHotKey(); // a second try does not repeat the line
        QVERIFY(finishedRegistration(manager->hotKey(), false));
        const QStringList lines = log.lines().filter(QStringLiteral("The global hot key Alt+C is unavailable"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));

        // The tray's item still opens the panel.
        manager->action(MenuBarManager::Item::QuickCapture)->trigger();
        QTRY_VERIFY(manager->quickCapture()->isPanelVisible());
    }
};

int main(int argc, char *argv[])
{
    // The bus and the session kind must be in place before the application's first bus connection.
    PrivateSessionBus bus;
    // Without dbus-daemon the flag stays false, and the session bus variable is left as it was.
    g_busAvailable = bus.start();
    if (g_busAvailable)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // Forces a Wayland session so sessionIsWayland holds and the hot key goes through the portal.
    qputenv("XDG_SESSION_TYPE", "wayland");
    QApplication app(argc, argv);
    // Closing the quick-capture panel must not end the application mid-test.
    app.setQuitOnLastWindowClosed(false);
    HotKeyPortalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeyportal.moc"
