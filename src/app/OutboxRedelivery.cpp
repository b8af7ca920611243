#include "app/OutboxRedelivery.h"

#include "api/IngestOutbox.h"
#include "app/HealthPoller.h"

#include <utility>

namespace olvane::app {

OutboxRedelivery::OutboxRedelivery(HealthPoller *poller, api::IngestOutbox *outbox, Reporter report, QObject *parent)
    : QObject(parent)
    , m_outbox(outbox)
    , m_report(std::move(report))
    , m_queued(outbox ? outbox->pendingCount() : 0)
{
    connect(poller, &HealthPoller::polled, this, &OutboxRedelivery::read);
    if (outbox) {
        connect(outbox, &api::IngestOutbox::pendingChanged, this, &OutboxRedelivery::queueChanged);
        connect(outbox, &api::IngestOutbox::saveProblemChanged, this, &OutboxRedelivery::saveProblemChanged);
        saveProblemChanged();
    }
}

void OutboxRedelivery::saveProblemChanged()
{
    const QString problem = m_outbox ? m_outbox->saveProblem() : QString();
    // Once for each time the queue stops being saved, however often the reason changes meanwhile.
    if (problem.isEmpty()) {
        m_toldUnsaved = false;
        return;
    }
    if (std::exchange(m_toldUnsaved, true))
        return;
    if (m_report)
        m_report(tr("Memory sync queue not saved"), problem);
}

void OutboxRedelivery::queueChanged()
{
    const qsizetype queued = m_outbox ? m_outbox->pendingCount() : 0;
    // A new entry is an exchange the engine did not take: its next answer counts as a return
    // even when no poll saw it away (a restart between two polls).
    if (queued > m_queued)
        m_answering = false;
    m_queued = queued;
}

void OutboxRedelivery::read(const HealthInfo &reading)
{
    if (m_outbox)
        m_outbox->retrySave();
    const bool returned = reading.state == HealthInfo::State::Running && !m_answering;
    m_answering = reading.state == HealthInfo::State::Running;
    // Not awaited: the pass runs on by itself, and a call while one runs returns at once.
    if (returned && m_outbox && m_outbox->pendingCount() > 0)
        m_outbox->flush();
}

} // namespace olvane::app
