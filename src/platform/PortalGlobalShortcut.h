#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

namespace olvane::platform {

// One global shortcut through the XDG desktop portal (org.freedesktop.portal.GlobalShortcuts),
// the way Wayland desktops offer them: a session is created, the shortcut bound to it with a
// preferred trigger the desktop may let the user change, and the portal reports each press.
class PortalGlobalShortcut : public QObject
{
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString preferredTrigger; // in the XDG shortcuts form, "ALT+c"
    };

    PortalGlobalShortcut(QDBusConnection bus, Shortcut shortcut, QObject *parent = nullptr);
    ~PortalGlobalShortcut() override;

    // Asks the portal for a session and binds the shortcut. False when there is no portal, it
    // lacks global shortcuts, refuses or does not answer in time; errorString() then says which.
    QCoro::Task<bool> bind(std::chrono::milliseconds answerTimeout = std::chrono::seconds(30));
    bool isBound() const { return m_bound; }
    QString errorString() const { return m_error; }
    // The trigger the desktop reports for the bound shortcut, when it says.
    QString triggerDescription() const { return m_triggerDescription; }

Q_SIGNALS:
    void activated();

private Q_SLOTS:
    void portalActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp, const QVariantMap &options);

private:
    // Calls a portal method whose result comes later as a Response on a request object; the
    // code (0 is success) and results, or nullopt with m_error set.
    QCoro::Task<std::optional<std::pair<uint, QVariantMap>>> request(const QString &method, QVariantList arguments,
                                                                      QVariantMap options, std::chrono::milliseconds timeout);
    QString requestPath(const QString &token) const;
    void fail(const QString &why);

    QDBusConnection m_bus;
    Shortcut m_shortcut;
    QString m_sessionHandle;
    QString m_triggerDescription;
    QString m_error;
    bool m_bound = false;
};

} // namespace olvane::platform
