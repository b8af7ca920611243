#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QNetworkInterface>

#include <optional>

namespace olvane::engine {

// The address the engine listens on (host in [server]) and this computer's LAN address.
class ServerHostConfigPatcher : public ConfigPatcher
{
public:
    // Never fails: "127.0.0.1" when the file, table or key is missing or the value is empty.
    static QString readCurrentHost(const QString &path = configPath());
    // Sets host in [server] (callers pass "0.0.0.0" or "127.0.0.1").
    static SaveResult setHost(const QString &host, const QString &path = configPath());
    static PatchedText patchHost(const QString &text, const QString &host);

    // What the LAN address choice looks at for one network interface, in the system's order.
    struct Interface {
        QString name;
        QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
        QNetworkInterface::InterfaceFlags flags;
        bool hasDevice = false; // backed by a hardware device, not a bridge, tunnel or container link
        QList<QHostAddress> addresses;
    };

    // The IPv4 address to show teammates: the first one on an up, running wired or wireless
    // port, else the first on any other up, running interface that is not loopback.
    static std::optional<QString> lanIPv4();
    static std::optional<QString> lanIPv4(const QList<Interface> &interfaces);
    static QList<Interface> systemInterfaces();
};

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::ServerHostConfigPatcher::Interface)
