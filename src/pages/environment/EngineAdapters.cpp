#include "pages/environment/EngineAdapters.h"

#include "api/IngestOutbox.h"
#include "api/ServerMonitor.h"

namespace olvane::pages {

EngineReachability::EngineReachability(api::ServerMonitor *monitor, QObject *parent)
    : Reachability(parent)
    , m_monitor(monitor)
{
    // The monitor announces every poll: only real changes go on (generation listeners also
    // compare with what they saw before).
    connect(monitor, &api::ServerMonitor::reachableChanged, this, [this] {
        if (reachable() == m_lastReachable)
            return;
        m_lastReachable = reachable();
        Q_EMIT reachableChanged(m_lastReachable);
    });
    connect(monitor, &api::ServerMonitor::onlineGenerationChanged, this,
            [this] { Q_EMIT onlineGenerationChanged(onlineGeneration()); });
}

bool EngineReachability::reachable() const
{
    return m_monitor && m_monitor->reachable();
}

int EngineReachability::onlineGeneration() const
{
    return m_monitor ? int(m_monitor->onlineGeneration()) : 0;
}

void EngineReachability::start()
{
    if (m_monitor)
        m_monitor->start();
}

EngineOutbox::EngineOutbox(api::IngestOutbox *outbox, QObject *parent)
    : Outbox(parent)
    , m_outbox(outbox)
{
    connect(outbox, &api::IngestOutbox::pendingChanged, this, &Outbox::changed);
    connect(outbox, &api::IngestOutbox::flushingChanged, this, &Outbox::changed);
    connect(outbox, &api::IngestOutbox::lastFailedChanged, this, &Outbox::changed);
}

int EngineOutbox::pendingCount() const
{
    return m_outbox ? int(m_outbox->pendingCount()) : 0;
}

bool EngineOutbox::flushing() const
{
    return m_outbox && m_outbox->flushing();
}

bool EngineOutbox::lastFailed() const
{
    return m_outbox && m_outbox->lastFailed();
}

QCoro::Task<> EngineOutbox::flush()
{
    QPointer<api::IngestOutbox> outbox = m_outbox;
    if (outbox)
        co_await outbox->flush();
}

} // namespace olvane::pages
