#include "pages/graph/GraphRebuilder.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace olvane::pages {

// Shared with the workers, which may outlive the rebuilder.
struct GraphRebuilder::Channel {
    std::mutex mutex;
    GraphRebuilder *owner = nullptr; // none once the rebuilder is destroyed
    std::atomic<quint64> latest{0};
};

GraphRebuilder::GraphRebuilder(Delivery deliver, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_channel(std::make_shared<Channel>())
    , m_buildThreads(1)
{
    m_channel->owner = this;
}

GraphRebuilder::~GraphRebuilder()
{
    std::lock_guard lock(m_channel->mutex);
    m_channel->owner = nullptr;
    m_channel->latest = ~quint64(0); // stops a build in flight at its next step
}

void GraphRebuilder::request(QList<model::MemoryUnit> memories, QList<model::Entity> entities,
                             QList<model::Relation> relations, GraphParams params)
{
    const quint64 ticket = ++m_requested;
    m_channel->latest = ticket;
    const int threads = m_buildThreads;
    QThreadPool::globalInstance()->start([channel = m_channel, ticket, threads, memories = std::move(memories),
                                          entities = std::move(entities), relations = std::move(relations),
                                          params = std::move(params)] {
        GraphEngine::BuildControl control;
        control.cancelled = [&channel, ticket] { return channel->latest.load() != ticket; };
        control.threads = threads;
        auto built = std::make_shared<GraphEngine>();
        if (!built->build(memories, entities, relations, params, control))
            return;
        std::lock_guard lock(channel->mutex);
        if (!channel->owner || channel->latest.load() != ticket)
            return;
        GraphRebuilder *owner = channel->owner;
        // Posted to the owner: dropped with it if it is destroyed before the event is handled.
        QMetaObject::invokeMethod(
            owner, [owner, ticket, built] { owner->receive(ticket, built); }, Qt::QueuedConnection);
    });
}

void GraphRebuilder::receive(quint64 ticket, const std::shared_ptr<GraphEngine> &built)
{
    if (ticket != m_requested)
        return; // superseded while queued
    m_delivered = ticket;
    m_deliver(*built);
}

} // namespace olvane::pages
