#include "pages/overview/OverviewState.h"

#include "api/ApiClient.h"
#include "api/IngestApi.h"
#include "api/MemoriesApi.h"
#include "ui/LoadState.h"

#include <QCoro/QCoroTimer>

#include <QPointer>

namespace olvane::pages {

OverviewState::OverviewState(const PageEnvironment &environment, QObject *parent)
    : OverviewState(environment, Timings{}, parent)
{
}

OverviewState::OverviewState(const PageEnvironment &environment, Timings timings, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_timings(timings)
{
    if (Reachability *monitor = environment.monitor)
        connect(monitor, &Reachability::reachableChanged, this, &OverviewState::reachabilityChanged);
    if (EngineControl *engine = environment.engine) {
        connect(engine, &EngineControl::processRunningChanged, this, &OverviewState::processRunningChanged);
        connect(engine, &EngineControl::configurationProblemsChanged, this, &OverviewState::changed);
    }
    // A capture saved from the panel changes the counts and the recent list.
    if (api::ApiClient *api = environment.api) {
        connect(api, &api::ApiClient::memoriesChanged, this, [this] {
            if (hasBeenShown())
                reload();
        });
    }
}

void OverviewState::reachabilityChanged()
{
    // Coming back is answered by the reload for the new online generation.
    const Reachability *monitor = environment().monitor;
    if (!monitor || monitor->reachable() || !m_current)
        return;
    m_current = false;
    Q_EMIT changed();
}

void OverviewState::processRunningChanged(bool running)
{
    m_answeredSinceLaunch = m_answeredSinceLaunch && !running;
    // A new launch after a failure: looked at again, it shows as starting rather than failed (a
    // start from the banner reloads by itself). A launch that ended without an answer: the
    // engine is stopped now, and the page says why.
    const bool lookAgain = running ? failure() && !m_serverActionInProgress : m_healthFailed && !failure();
    if (lookAgain && hasBeenShown() && !isLoading())
        reload();
    else
        Q_EMIT changed();
}

bool OverviewState::engineStarting() const
{
    const EngineControl *engine = environment().engine;
    return engine && engine->processRunning() && !m_answeredSinceLaunch;
}

OverviewState::ServerState OverviewState::serverState() const
{
    if (engineRunning())
        return ServerState::running;
    const EngineControl *engine = environment().engine;
    if (engine && engine->processRunning())
        return m_answeredSinceLaunch ? ServerState::notAnswering : ServerState::starting;
    if (awaitingHealth())
        return ServerState::checking;
    return ServerState::stopped;
}

QStringList OverviewState::configurationProblems() const
{
    const EngineControl *engine = environment().engine;
    return engine ? engine->configurationProblems() : QStringList();
}

void OverviewState::fail(const QString &sentence)
{
    m_healthFailed = true;
    setFailure(sentence);
}

QCoro::Task<> OverviewState::load()
{
    QPointer<OverviewState> self(this);
    const api::RequestContext page = requests();
    if (page.cancelled())
        co_return;

    // The four requests of this load belong to one batch under the page's requests: deleting it
    // (a health failure) ends the ones still out, and so does the page going away.
    auto *batch = new QObject(page.owner());
    const api::RequestContext requests(page.client(), batch);
    auto health = requests.get<model::HealthResponse>(QStringLiteral("/health"));
    auto stats = api::IngestApi(requests).conversationPendingCount();
    auto recent = api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, true, 6);
    auto sample = api::MemoriesApi(requests).memories(std::nullopt, std::nullopt, std::nullopt, false, 200);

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
        m_healthFailed = true;
        // An engine still coming up is not a failure to report: the banner says it is starting.
        if (engineStarting())
            Q_EMIT changed();
        else
            setFailure(ui::humanMessage(healthResult.error()));
        co_return;
    }
    m_health = *healthResult;
    m_current = true;
    m_healthFailed = false;
    m_answeredSinceLaunch = true;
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
    m_recentKnown = bool(recentResult);
    Q_EMIT changed();

    const auto sampleResult = co_await sample;
    if (!self)
        co_return;
    m_breakdownSample = sampleResult.valueOr({});
    m_sampleKnown = bool(sampleResult);
    delete batch;
    Q_EMIT changed();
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

bool OverviewState::reportLaunchProblem()
{
    const EngineControl *engine = environment().engine;
    const QString problem = engine ? engine->launchProblem() : QString();
    if (problem.isEmpty())
        return false;
    fail(problem);
    return true;
}

void OverviewState::restartServer()
{
    if (reportLaunchProblem())
        return;
    if (EngineControl *engine = environment().engine)
        engine->restart();
    reloadAfter(m_timings.afterRestart);
}

void OverviewState::startServer()
{
    if (reportLaunchProblem())
        return;
    if (EngineControl *engine = environment().engine)
        engine->start();
    reloadAfter(m_timings.afterStart);
}

void OverviewState::stopServer()
{
    if (EngineControl *engine = environment().engine)
        engine->stop();
    m_health.reset();
    fail(QStringLiteral("Server stopped manually."));
}

void OverviewState::navigate(const QString &title)
{
    if (Navigator *navigator = environment().navigator)
        navigator->open(title);
}

} // namespace olvane::pages
