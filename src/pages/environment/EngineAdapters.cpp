/*
 * Adapters that show the engine client's parts to the pages through abstract seams, each holding a
 * QPointer and answering a neutral value (false, 0, empty string, no-op) once its target is gone.
 * The reachability and supervisor adapters remember the last value they announced and pass a
 * change on only when it differs, while the outbox adapter folds four change signals into one.
 * applicationEnvironment puts the seams together: the monitor and outbox are handed in, while the
 * navigator and engine control are created here and parented to owner.
 */
#include "pages/environment/EngineAdapters.h"

#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "api/ServerMonitor.h"
#include "engine/ServerManager.h"

namespace olvane::pages {

EngineReachability::EngineReachability(api::ServerMonitor *monitor, QObject *parent)
    : Reachability(parent)
    , m_monitor(monitor)
{
    // The monitor announces every poll: only real changes go on (generation listeners also
    // compare with what they saw before).
    connect(monitor, &api::ServerMonitor::reachableChanged, this, [this] {
        // m_lastReachable starts false, so the first poll that finds the engine reachable is
        // announced and later polls with the same answer are not.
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
    // All four signals become one changed; a listener re-reads whichever getters it needs.
    connect(outbox, &api::IngestOutbox::pendingChanged, this, &Outbox::changed);
    connect(outbox, &api::IngestOutbox::flushingChanged, this, &Outbox::changed);
    connect(outbox, &api::IngestOutbox::lastFailedChanged, this, &Outbox::changed);
    connect(outbox, &api::IngestOutbox::saveProblemChanged, this, &Outbox::changed);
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

bool EngineOutbox::heldInMemoryOnly() const
{
    return m_outbox && m_outbox->heldInMemoryOnly();
}

bool EngineOutbox::mayResendAfterRestart() const
{
    return m_outbox && m_outbox->mayResendAfterRestart();
}

api::IngestOutbox *EngineOutbox::queue() const
{
    return m_outbox;
}

QCoro::Task<> EngineOutbox::flush()
{
    // The pointer is copied into the coroutine frame, so the flush is reached without going
    // through this adapter's members.
    QPointer<api::IngestOutbox> outbox = m_outbox;
    if (outbox)
        co_await outbox->flush();
}

void EngineOutbox::dropPending()
{
    if (m_outbox)
        m_outbox->dropPending();
}

QString EngineOutbox::erasedLeftover() const
{
    return m_outbox ? m_outbox->erasedLeftover() : QString();
}

ClientNavigator::ClientNavigator(api::ApiClient *api, QObject *parent)
    : Navigator(parent)
    , m_api(api)
{
}

void ClientNavigator::open(const QString &pageTitle)
{
    if (m_api)
        m_api->setPendingNavigation(pageTitle);
}

SupervisorControl::SupervisorControl(api::ApiClient *api, QObject *parent)
    : EngineControl(parent)
    , m_api(api)
{
    if (api) {
        // The connection catches a supervisor handed over later; the direct call picks up one the
        // client already has.
        connect(api, &api::ApiClient::serverManagerChanged, this, &SupervisorControl::watchSupervisor);
        watchSupervisor();
    }
}

void SupervisorControl::watchSupervisor()
{
    engine::ServerManager *supervisor = m_api ? m_api->serverManager() : nullptr;
    if (supervisor != m_supervisor) {
        // Dropping every connection from the old supervisor to this keeps its signals from
        // reaching this adapter after the swap.
        if (m_supervisor)
            disconnect(m_supervisor, nullptr, this, nullptr);
        m_supervisor = supervisor;
        if (supervisor) {
            connect(supervisor, &engine::ServerManager::isRunningChanged, this, [this] {
                if (processRunning() == m_lastRunning)
                    return;
                m_lastRunning = processRunning();
                Q_EMIT processRunningChanged(m_lastRunning);
            });
            connect(supervisor, &engine::ServerManager::configurationProblemsChanged, this, &EngineControl::configurationProblemsChanged);
        }
        // Emitted on every swap, to null included, since configurationProblems reads whichever
        // supervisor the client has now.
        Q_EMIT configurationProblemsChanged();
    }
    // A swap can change the running state without any isRunningChanged, e.g. a new supervisor
    // already running, or none left, which reads as false.
    if (processRunning() != m_lastRunning) {
        m_lastRunning = processRunning();
        Q_EMIT processRunningChanged(m_lastRunning);
    }
}

bool SupervisorControl::processRunning() const
{
    return m_api && m_api->serverManager() && m_api->serverManager()->isRunning();
}

void SupervisorControl::start()
{
    if (m_api)
        m_api->startServer();
}

QCoro::Task<engine::LaunchResult> SupervisorControl::restart()
{
    // With no client there is no supervisor to launch, so the result says the engine is
    // unsupervised.
    if (!m_api)
        co_return engine::LaunchResult::unsupervised();
    co_return co_await m_api->restartServer();
}

void SupervisorControl::stop()
{
    if (m_api && m_api->serverManager())
        m_api->serverManager()->stopAll();
}

QStringList SupervisorControl::configurationProblems() const
{
    const engine::ServerManager *supervisor = m_api ? m_api->serverManager() : nullptr;
    QStringList problems;
    if (!supervisor)
        return problems;
    // Each of the three checks adds its sentence only when present, in this order; with only a
    // mismatch the list has one entry.
    for (const std::optional<QString> &problem :
         {supervisor->configProblem(), supervisor->adminKeyProblem(), supervisor->adminKeyMismatch()}) {
        if (problem)
            problems.append(*problem);
    }
    return problems;
}

QString SupervisorControl::launchProblem() const
{
    return m_api && m_api->serverManager() ? m_api->serverManager()->launchProblem() : QString();
}

PageEnvironment applicationEnvironment(api::ApiClient *api, Reachability *monitor, Outbox *outbox, QObject *owner)
{
    PageEnvironment environment;
    environment.api = api;
    environment.monitor = monitor;
    environment.outbox = outbox;
    // Each call makes a new navigator and engine control, owned by owner.
    environment.navigator = new ClientNavigator(api, owner);
    environment.engine = new SupervisorControl(api, owner);
    return environment;
}

} // namespace olvane::pages
