#pragma once

#include "app/HealthStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace olvane::api {
class IngestOutbox;
}

namespace olvane::app {

class HealthPoller;

// Sends the offline outbox's queue when the engine answers again as the tray's health poll sees
// it, so exchanges queued while it was away reach it with the dashboard closed too (the
// dashboard's reachability monitor sleeps then). While the queue could not be written to its
// file, or the file still holds entries sent or erased, each reading writes it again; the user is
// told once why a queue could not be written and what a quit would cost.
// It reads a poll that runs anyway and starts no timer of its own; with nothing queued it sends
// nothing.
class OutboxRedelivery : public QObject
{
    Q_OBJECT
public:
    using Reporter = std::function<void(const QString &title, const QString &message)>;

    OutboxRedelivery(HealthPoller *poller, api::IngestOutbox *outbox, Reporter report = {}, QObject *parent = nullptr);

    // One reading of the poll: an engine answering after it did not gets the queue.
    void read(const HealthInfo &reading);

private:
    void queueChanged();
    void saveProblemChanged();

    QPointer<api::IngestOutbox> m_outbox;
    Reporter m_report;
    bool m_answering = false;
    bool m_toldUnsaved = false;
    qsizetype m_queued = 0;
};

} // namespace olvane::app
