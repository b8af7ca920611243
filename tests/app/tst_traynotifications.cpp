// What the application's actions could not show anywhere else, on a desktop without a tray: told
// through a stand-in notification service on a private session bus, as information or as a
// warning, and logged when no service takes it. Skipped when dbus-daemon is not installed.

#include "TrayFixture.h"
#include "support/LogRecorder.h"
#include "support/NotificationServiceStub.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;
using pages::ActionOutcome;
using pages::ActionSpan;

namespace {
bool g_busAvailable = false;
} // namespace

class TrayNotificationsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TrayFixture> m_fixture;
    std::unique_ptr<MenuBarManager> m_manager;
    NotificationServiceStub m_service;

    // An action whose page was left, ending at once as given.
    void endAction(const ActionOutcome &outcome, ActionSpan span)
    {
        QVERIFY(m_fixture->actions.run(pages::ActionStart{QStringLiteral("test/action"), nullptr, span},
                                       [outcome]() -> QCoro::Task<ActionOutcome> { co_return outcome; }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_busAvailable)
            QSKIP("dbus-daemon is not installed");
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("traynotifications"));
        ui::initResources();
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a tray");
    }

    void init()
    {
        m_fixture = std::make_unique<TrayFixture>();
        m_manager = m_fixture->makeManager(false);
    }

    void cleanup()
    {
        m_manager.reset();
        m_fixture.reset();
        m_service.stop();
    }

    // A failure is a warning that stays until seen; the end of a long action that went well is
    // information. A brief one that went well is not told.
    void actionOutcomeReachesTheNotificationService_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("lengthy");
        QTest::addColumn<QString>("icon"); // empty: no notification
        QTest::addColumn<int>("urgency");
        QTest::newRow("failure") << true << false << QStringLiteral("dialog-warning") << 2;
        QTest::newRow("long success") << false << true << QStringLiteral("dialog-information") << 1;
        QTest::newRow("brief success") << false << false << QString() << 0;
    }
    void actionOutcomeReachesTheNotificationService()
    {
        QFETCH(bool, failed);
        QFETCH(bool, lengthy);
        QFETCH(QString, icon);
        QFETCH(int, urgency);
        QVERIFY(m_service.start());
        QSignalSpy notified(m_manager.get(), &MenuBarManager::notified);
        const QString sentence = QStringLiteral("Imported 40 of 40 turns.");
        endAction(failed ? ActionOutcome::failure(sentence) : ActionOutcome::success(sentence),
                  lengthy ? ActionSpan::lengthy : ActionSpan::brief);
        if (icon.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(m_service.calls().isEmpty());
            QVERIFY(notified.isEmpty());
            return;
        }
        QTRY_COMPARE(m_service.calls().size(), 1);
        const QJsonObject call = m_service.calls().first().toObject();
        QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("Olvane"));
        QCOMPARE(call.value(QStringLiteral("body")).toString(), sentence);
        QCOMPARE(call.value(QStringLiteral("app_icon")).toString(), icon);
        QCOMPARE(call.value(QStringLiteral("hints")).toObject().value(QStringLiteral("urgency")).toObject(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("y")}, {QStringLiteral("value"), urgency}}));
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.first().at(2).value<MenuBarManager::Notice>(),
                 failed ? MenuBarManager::Notice::warning : MenuBarManager::Notice::information);
    }

    // With no service to take it, or one that refuses, the notice is one log line.
    void undeliveredNoticeIsLogged_data()
    {
        QTest::addColumn<bool>("serviceRuns");
        QTest::newRow("no service") << false;
        QTest::newRow("service refuses") << true;
    }
    void undeliveredNoticeIsLogged()
    {
        QFETCH(bool, serviceRuns);
        if (serviceRuns)
            QVERIFY(m_service.start(NotificationServiceStub::Mode::refuse));
        const LogRecorder log;
        endAction(ActionOutcome::failure(QStringLiteral("Could not delete tenant acme.")), ActionSpan::brief);
        QTRY_COMPARE(log.lines().filter(QStringLiteral("Could not delete tenant acme.")),
                     QStringList{QStringLiteral("Olvane - Could not delete tenant acme.")});
        QCOMPARE(m_service.calls().size(), serviceRuns ? 1 : 0);
    }
};

int main(int argc, char *argv[])
{
    // The user folders first: making them forgets any session bus.
    QTemporaryDir userFolders;
    useTemporaryUserFolders(userFolders.path());
    PrivateSessionBus bus;
    g_busAvailable = bus.startAsSessionBus();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TrayNotificationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_traynotifications.moc"
