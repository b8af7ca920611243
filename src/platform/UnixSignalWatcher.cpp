/*
 * Relays Unix signals into the Qt event loop. The handler writes the signal number as one byte
 * into a process-wide socket pair. A QSocketNotifier on the read end wakes the watcher, which
 * drains the bytes and emits unixSignal once for each byte.
 */
#include "platform/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace olvane::platform {

namespace {
// The handler may only write to a descriptor; one pair serves the process.
int signalPipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // errno is saved and restored so the interrupted code still sees its own value after the
    // write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    // The pair is created once per process, and a later watcher reuses it. If creation fails, no
    // handlers are installed and the watcher never emits.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : signalNumbers)
        ::sigaction(number, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::readPending()
{
    unsigned char byte = 0;
    // The socket is non-blocking, so the loop ends once every queued byte is read instead of
    // waiting for more.
    while (::read(signalPipe[0], &byte, 1) == 1)
        Q_EMIT unixSignal(byte);
}

} // namespace olvane::platform
