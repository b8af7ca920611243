#pragma once

#include "pages/environment/PageEnvironment.h"

namespace olvane::api {
class ApiClient;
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
    bool heldInMemoryOnly() const override;
    bool mayResendAfterRestart() const override;
    QCoro::Task<> flush() override;
    api::IngestOutbox *queue() const override;
    void dropPending() override;
    QString erasedLeftover() const override;

private:
    QPointer<api::IngestOutbox> m_outbox;
};

// Page requests written into the client's pending-navigation field, which the dashboard consumes.
class ClientNavigator : public Navigator
{
    Q_OBJECT
public:
    explicit ClientNavigator(api::ApiClient *api, QObject *parent = nullptr);
    void open(const QString &pageTitle) override;

private:
    QPointer<api::ApiClient> m_api;
};

// The engine supervisor behind the client: start and restart through the client, stop straight
// to the supervisor. Without a supervisor nothing happens.
class SupervisorControl : public EngineControl
{
    Q_OBJECT
public:
    explicit SupervisorControl(api::ApiClient *api, QObject *parent = nullptr);
    void start() override;
    QCoro::Task<engine::LaunchResult> restart() override;
    void stop() override;
    QString launchProblem() const override;
    bool processRunning() const override;
    QStringList configurationProblems() const override;

private:
    // Start-up hands the client its supervisor after the pages exist.
    void watchSupervisor();

    QPointer<api::ApiClient> m_api;
    QPointer<QObject> m_supervisor;
    bool m_lastRunning = false;
};

// The environment of the application's pages over one client, monitor and outbox; the seams are
// made here and owned by owner.
PageEnvironment applicationEnvironment(api::ApiClient *api, Reachability *monitor, Outbox *outbox, QObject *owner);

} // namespace olvane::pages
