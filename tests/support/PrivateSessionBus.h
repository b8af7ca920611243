#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/types.h>

namespace olvane::test {

// A D-Bus session bus of the test's own (a dbus-daemon in a temporary folder), started without
// Qt so that it can be set up before the application object and its first bus connection.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when dbus-daemon is missing or did not come up.
    bool start();
    // Starts it as this process's session bus (DBUS_SESSION_BUS_ADDRESS); before the application
    // object, whose first bus connection reads it.
    bool startAsSessionBus();
    // The address for DBUS_SESSION_BUS_ADDRESS.
    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    pid_t m_pid = 0;
    QByteArray m_address;
};

} // namespace olvane::test
