#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace olvane::platform {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a logout or a
// Ctrl+C in a terminal quits through the same clean path as the Quit action.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void unixSignal(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace olvane::platform
