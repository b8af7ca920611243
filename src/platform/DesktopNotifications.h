#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace olvane::platform {

// Notices through the desktop's notification service (org.freedesktop.Notifications), which a
// Linux desktop offers with or without a tray.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    // The service's urgency levels; a critical notice stays until the user dismisses it.
    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };

    struct Notice {
        QString summary;
        QString body;
        QString icon; // an icon theme name ("dialog-warning") or a file URL
        Urgency urgency = Urgency::normal;
    };

    explicit DesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    // Hands the notice to the service, with the application's name and desktop entry, no actions
    // and the service's own display time. True once the service took it; false without a bus, a
    // service, or when the service refused.
    QCoro::Task<bool> show(Notice notice) const;

private:
    QDBusConnection m_bus;
};

} // namespace olvane::platform
