// Notices through a stand-in desktop notification service on a private session bus: what the
// service is handed, and the answer when there is no bus, no service or a refusal. Skipped when
// dbus-daemon is not installed.

#include "platform/DesktopNotifications.h"
#include "support/NotificationServiceStub.h"
#include "support/PrivateSessionBus.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane;
using namespace olvane::test;
using Notice = platform::DesktopNotifications::Notice;
using Urgency = platform::DesktopNotifications::Urgency;

namespace {
// Set in main from whether the private session bus started; initTestCase skips the whole class
// when it is false.
bool g_busAvailable = false;
} // namespace

class DesktopNotificationsTest : public QObject
{
    Q_OBJECT

    NotificationServiceStub m_service;

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_busAvailable)
            QSKIP("dbus-daemon is not installed");
        // Both values reach the service's call: the display name as app_name and the desktop file
        // name as the desktop-entry hint.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Olvane"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.olvane.Desktop"));
    }

    // Stopping after each test lets the next one start the service again, or leave it off for the
    // rows without a service.
    void cleanup() { m_service.stop(); }

    void serviceGetsTheWholeNotice_data()
    {
        QTest::addColumn<int>("urgency");
        QTest::addColumn<QString>("icon");
        QTest::newRow("normal") << int(Urgency::normal) << QStringLiteral("dialog-information");
        QTest::newRow("critical") << int(Urgency::critical) << QStringLiteral("dialog-warning");
    }
    void serviceGetsTheWholeNotice()
    {
        QFETCH(int, urgency);
        QFETCH(QString, icon);
        QVERIFY(m_service.start());
        const platform::DesktopNotifications notifications(QDBusConnection::sessionBus());
        // The notice holds title, body, icon and urgency; a body with a newline checks that it is
        // handed over unchanged.
        const Notice notice{QStringLiteral("Olvane"), QStringLiteral("Imported 3 turns.\nSecond line"), icon, Urgency(urgency)};
        QVERIFY(QCoro::waitFor(notifications.show(notice)));

        const QJsonArray calls = m_service.calls();
        QCOMPARE(calls.size(), 1);
        const QJsonObject expectedHints{
            {QStringLiteral("urgency"), QJsonObject{{QStringLiteral("type"), QStringLiteral("y")}, {QStringLiteral("value"), urgency}}},
            {QStringLiteral("desktop-entry"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("s")}, {QStringLiteral("value"), QStringLiteral("org.olvane.Desktop")}}}};
        // replaces_id 0 and expire_timeout -1 are expected for every notice, the summary is the
        // notice's title, and the actions list stays empty.
        QCOMPARE(calls.first().toObject(),
                 (QJsonObject{{QStringLiteral("app_name"), QStringLiteral("Olvane")},
                              {QStringLiteral("replaces_id"), 0},
                              {QStringLiteral("app_icon"), icon},
                              {QStringLiteral("summary"), QStringLiteral("Olvane")},
                              {QStringLiteral("body"), QStringLiteral("Imported 3 turns.\nSecond line")},
                              {QStringLiteral("actions"), QJsonArray()},
                              {QStringLiteral("hints"), expectedHints},
                              {QStringLiteral("expire_timeout"), -1}}));
    }

    // Whatever stands in the way, the caller learns that nobody was told.
    void undeliveredNoticeSaysSo_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("serviceRuns");
        QTest::newRow("no bus") << false << false;
        QTest::newRow("no service on the bus") << true << false;
        QTest::newRow("service refuses") << true << true;
    }
    void undeliveredNoticeSaysSo()
    {
        QFETCH(bool, connected);
        QFETCH(bool, serviceRuns);
        if (serviceRuns)
            QVERIFY(m_service.start(NotificationServiceStub::Mode::refuse));
        // An address at a path that does not exist gives a connection that is not connected, which
        // the next line checks.
        const QDBusConnection bus = connected
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
        QCOMPARE(bus.isConnected(), connected);
        const platform::DesktopNotifications notifications(bus);
        QVERIFY(
            !QCoro::waitFor(notifications.show({QStringLiteral("Olvane"), QStringLiteral("Not saved."), QString(), Urgency::critical})));
        // A refusing service still records the call it got; without a service, nothing reaches it.
        QCOMPARE(m_service.calls().size(), serviceRuns ? 1 : 0);
    }
};

// The private bus lives for the whole run; if it cannot start, g_busAvailable stays false and
// every test is skipped.
int main(int argc, char *argv[])
{
    PrivateSessionBus bus;
    g_busAvailable = bus.startAsSessionBus();
    QGuiApplication app(argc, argv);
    DesktopNotificationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopnotifications.moc"
