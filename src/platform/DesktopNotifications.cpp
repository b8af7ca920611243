/*
 * Sends a notice as one asynchronous Notify call on the given D-Bus connection. It reports whether
 * the service answered with a reply rather than an error, and keeps no state besides the
 * connection.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

namespace olvane::platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{ }

QCoro::Task<bool> DesktopNotifications::show(Notice notice) const
{
    if (!m_bus.isConnected())
        co_return false;
    // The urgency enum's values are the service's byte levels, sent as a uchar.
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency))}};
    // Lets the desktop show the application's own name and icon beside the notice.
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Arguments in Notify order: application name, 0 to replace no earlier notice, icon, summary,
    // body, no actions, hints, and -1 to leave the display time to the service.
    call.setArguments(
        {QGuiApplication::applicationDisplayName(), uint(0), notice.icon, notice.summary, notice.body, QStringList(), hints, int(-1)});
    // Copied: the reply may come after this object is gone.
    const QDBusConnection bus = m_bus;
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // An error reply, such as no service owning the name, gives false.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace olvane::platform
