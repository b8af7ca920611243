#pragma once

#include "support/PrivateSessionBus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace olvane::test {

// The stand-in Secret Service (secret_service_stub.py) on a session bus of the test's own. A
// locked one refuses every change as a keyring the user did not unlock does.
class SecretServiceStandIn
{
public:
    SecretServiceStandIn() = default;
    ~SecretServiceStandIn();
    SecretServiceStandIn(const SecretServiceStandIn &) = delete;
    SecretServiceStandIn &operator=(const SecretServiceStandIn &) = delete;

    // False when the bus or the service did not come up.
    bool start(bool locked = false);
    // The address for DBUS_SESSION_BUS_ADDRESS.
    QByteArray address() const { return m_bus.address(); }
    // Every item the service holds, by object path: label, attributes and secret.
    QJsonObject items() const;

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_folder;
    QProcess m_service;
};

} // namespace olvane::test
