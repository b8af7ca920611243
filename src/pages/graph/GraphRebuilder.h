#pragma once

#include "pages/graph/GraphEngine.h"

#include <QObject>

#include <functional>
#include <memory>

namespace olvane::pages {

// Builds graphs on a worker thread. A newer request supersedes one in flight (the worker stops
// between simulation steps and its result is dropped); finished graphs are handed back on the
// owner's thread, never after the rebuilder is gone.
class GraphRebuilder : public QObject
{
    Q_OBJECT
public:
    using Delivery = std::function<void(GraphEngine &built)>;

    explicit GraphRebuilder(Delivery deliver, QObject *parent = nullptr);
    ~GraphRebuilder() override;

    void request(QList<model::MemoryUnit> memories, QList<model::Entity> entities,
                 QList<model::Relation> relations, GraphParams params);
    // A request whose graph has not been handed back yet.
    bool pending() const { return m_delivered != m_requested; }
    // Threads a build may use for its warm-up.
    void setBuildThreads(int threads) { m_buildThreads = std::max(1, threads); }

private:
    struct Channel;
    void receive(quint64 ticket, const std::shared_ptr<GraphEngine> &built);

    Delivery m_deliver;
    std::shared_ptr<Channel> m_channel;
    quint64 m_requested = 0;
    quint64 m_delivered = 0;
    int m_buildThreads;
};

} // namespace olvane::pages
