#pragma once

#include "app/HealthStatus.h"

#include <QObject>
#include <QPointer>

namespace olvane::api {
class IngestOutbox;
}

namespace olvane::app {

class HealthPoller;

// Sends the offline outbox's queue when the engine answers again as the tray's health poll sees
// it, so exchanges queued while it was away reach it with the dashboard closed too (the
// dashboard's reachability monitor sleeps then). It reads a poll that runs anyway and starts no
// timer of its own; with nothing queued it sends nothing.
class OutboxRedelivery : public QObject
{
    Q_OBJECT
public:
    OutboxRedelivery(HealthPoller *poller, api::IngestOutbox *outbox, QObject *parent = nullptr);

    // One reading of the poll: an engine answering after it did not gets the queue.
    void read(const HealthInfo &reading);

private:
    void queueChanged();

    QPointer<api::IngestOutbox> m_outbox;
    bool m_answering = false;
    qsizetype m_queued = 0;
};

} // namespace olvane::app
