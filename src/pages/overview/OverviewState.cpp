#include "pages/overview/OverviewState.h"

#include "api/ApiClient.h"
#include "api/IngestApi.h"
#include "api/MemoriesApi.h"
#include "engine/ServerManager.h"
#include "ui/LoadState.h"

#include <QCoro/QCoroTimer>

#include <memory>

namespace olvane::pages {

OverviewState::OverviewState(const PageEnvironment &environment, QObject *parent)
    : OverviewState(environment, Timings{}, parent)
{
}

OverviewState::OverviewState(const PageEnvironment &environment, Timings timings, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_timings(timings)
{
}

QCoro::Task<> OverviewState::reload()
{
    QPointer<OverviewState> self(this);
    QPointer<api::ApiClient> api = m_environment.api;
    ++m_reloadsStarted;
    m_error.reset();
    Q_EMIT changed();
    if (!api)
        co_return;

    // The four requests belong to this batch: deleting it (a health failure, or the page going
    // away with this object) ends the ones still out.
    auto *batch = new QObject(this);
    QCoro::Task<api::ApiResult<model::HealthResponse>> health;
    QCoro::Task<api::ApiResult<qint64>> stats;
    QCoro::Task<api::ApiResult<QList<model::MemoryUnit>>> recent;
    QCoro::Task<api::ApiResult<QList<model::MemoryUnit>>> sample;
    {
        const api::RequestContext requests(api, batch);
        health = requests.get<model::HealthResponse>(QStringLiteral("/health"));
        stats = api::IngestApi(requests).conversationPendingCount();
        recent = api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, true, 6);
        sample = api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, false, 200);
    }

    const auto healthResult = co_await health;
    if (!self)
        co_return;
    if (!healthResult) {
        delete batch;
        co_await sample;
        co_await recent;
        co_await stats;
        if (!self)
            co_return;
        m_error = ui::humanMessage(healthResult.error());
        Q_EMIT changed();
        co_return;
    }
    m_health = *healthResult;
    Q_EMIT changed();

    const auto statsResult = co_await stats;
    if (!self)
        co_return;
    m_pending = statsResult ? std::optional<qint64>(*statsResult) : std::nullopt;
    Q_EMIT changed();

    const auto recentResult = co_await recent;
    if (!self)
        co_return;
    m_recentMemories = recentResult.valueOr({});
    Q_EMIT changed();

    const auto sampleResult = co_await sample;
    if (!self)
        co_return;
    m_breakdownSample = sampleResult.valueOr({});
    delete batch;
    Q_EMIT changed();
}

void OverviewState::watchReachability()
{
    Reachability *monitor = m_environment.monitor;
    if (!monitor)
        return;
    m_lastGeneration = monitor->onlineGeneration();
    connect(monitor, &Reachability::onlineGenerationChanged, this, [this](int generation) {
        if (generation == m_lastGeneration)
            return;
        m_lastGeneration = generation;
        reload();
    });
}

QCoro::Task<> OverviewState::reloadAfter(std::chrono::milliseconds wait)
{
    QPointer<OverviewState> self(this);
    m_serverActionInProgress = true;
    Q_EMIT changed();
    co_await QCoro::sleepFor(wait);
    if (!self)
        co_return;
    co_await reload();
    if (!self)
        co_return;
    m_serverActionInProgress = false;
    Q_EMIT changed();
}

void OverviewState::restartServer()
{
    if (m_environment.api)
        m_environment.api->restartServer();
    reloadAfter(m_timings.afterRestart);
}

void OverviewState::startServer()
{
    if (m_environment.api)
        m_environment.api->startServer();
    reloadAfter(m_timings.afterStart);
}

void OverviewState::stopServer()
{
    if (m_environment.api && m_environment.api->serverManager())
        m_environment.api->serverManager()->stopAll();
    m_health.reset();
    m_error = QStringLiteral("Server stopped manually.");
    Q_EMIT changed();
}

void OverviewState::navigate(const QString &title)
{
    if (m_environment.api)
        m_environment.api->setPendingNavigation(title);
}

} // namespace olvane::pages
