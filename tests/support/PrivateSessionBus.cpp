/*
 * Starts dbus-daemon as a child with a generated session-bus configuration in a temporary folder
 * and learns its address through a pipe. The destructor ends and reaps the daemon.
 * startAsSessionBus() also exports that address to this process's environment.
 */
#include "support/PrivateSessionBus.h"

#include <QFile>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp receives this process's environment through this.
extern char **environ;

namespace olvane::test {

PrivateSessionBus::~PrivateSessionBus()
{
    // A positive id exists only after a successful spawn; waitpid reaps the daemon so no zombie
    // remains.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool PrivateSessionBus::start()
{
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The daemon listens on a socket inside the temporary folder, and the default policy lets any
    // client send, own any name and eavesdrop.
    file.write("<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(m_folder.filePath(QStringLiteral("bus")))
               + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                 "</policy></busconfig>");
    file.close();

    // The daemon writes its address into the write end, which it inherits and finds by the
    // descriptor number in --print-address.
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const QByteArray configArgument = "--config-file=" + QFile::encodeName(config);
    const QByteArray printArgument = "--print-address=" + QByteArray::number(fds[1]);
    const char *argv[] = {"dbus-daemon", configArgument.constData(), "--nofork", printArgument.constData(), nullptr};
    // With --nofork the spawned process stays the daemon itself, so m_pid is the process to signal
    // and reap.
    const int spawned = ::posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, const_cast<char **>(argv), environ);
    ::close(fds[1]);
    if (spawned != 0) {
        m_pid = 0;
        ::close(fds[0]);
        return false;
    }
    char c = 0;
    // Reads byte by byte up to the newline, which is left out of the address.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        m_address.append(c);
    ::close(fds[0]);
    // An empty address means the daemon ended before printing one.
    return !m_address.isEmpty();
}

bool PrivateSessionBus::startAsSessionBus()
{
    if (!start())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    return true;
}

} // namespace olvane::test
