#pragma once

#include "pages/environment/PageEnvironment.h"

namespace olvane::api {
class IngestOutbox;
class ServerMonitor;
} // namespace olvane::api

namespace olvane::pages {

// The engine client's reachability monitor as the pages see it.
class EngineReachability : public Reachability
{
    Q_OBJECT
public:
    explicit EngineReachability(api::ServerMonitor *monitor, QObject *parent = nullptr);

    bool reachable() const override;
    int onlineGeneration() const override;
    void start() override;

private:
    QPointer<api::ServerMonitor> m_monitor;
    bool m_lastReachable = false;
};

// The offline ingest outbox as the pages see it.
class EngineOutbox : public Outbox
{
    Q_OBJECT
public:
    explicit EngineOutbox(api::IngestOutbox *outbox, QObject *parent = nullptr);

    int pendingCount() const override;
    bool flushing() const override;
    bool lastFailed() const override;
    QCoro::Task<> flush() override;

private:
    QPointer<api::IngestOutbox> m_outbox;
};

} // namespace olvane::pages
