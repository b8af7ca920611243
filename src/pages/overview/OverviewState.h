#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <optional>

namespace olvane::pages {

// What the overview page shows and the loads behind it: health, the engine's queue count, the
// recent memories and a sample to count. It loads when first shown and once per change of the
// online generation; everything it sends ends with it.
class OverviewState : public PageState
{
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds afterRestart{2000};
        std::chrono::milliseconds afterStart{3000};
    };

    explicit OverviewState(const PageEnvironment &environment, QObject *parent = nullptr);
    OverviewState(const PageEnvironment &environment, Timings timings, QObject *parent = nullptr);

    const std::optional<model::HealthResponse> &health() const { return m_health; }
    std::optional<qint64> pending() const { return m_pending; }
    bool serverActionInProgress() const { return m_serverActionInProgress; }
    const QList<model::MemoryUnit> &recentMemories() const { return m_recentMemories; }
    const QList<model::MemoryUnit> &breakdownSample() const { return m_breakdownSample; }

    // What the server banner shows. A reload keeps the last known state until its health answer
    // settles it, so the banner and its buttons (and the keyboard focus) stay where they are.
    enum class ServerState {
        checking, // nothing known yet
        running,
        starting,     // our engine process is alive and has not answered since it was launched
        notAnswering, // our engine process is alive and answered before, but not now
        stopped,
    };
    ServerState serverState() const;

    // The server banner's notion of a running engine: a health answer, no failure since, and the
    // monitor has not lost the engine since.
    bool engineRunning() const { return m_health && !failure() && !m_healthFailed && m_current; }
    // Health is being asked for and nothing is known yet: the sections show the loading state
    // rather than a stopped engine or empty lists.
    bool awaitingHealth() const { return !m_health && !failure() && !m_healthFailed; }
    // The figures shown are from an earlier answer: the engine stopped answering or failed since.
    bool figuresStale() const { return m_health && !engineRunning(); }
    // The lists hold the engine's last answer (an empty list means the engine has none).
    bool recentKnown() const { return m_recentKnown; }
    bool sampleKnown() const { return m_sampleKnown; }

    // What start-up found wrong with the engine's configuration, a sentence each; the page shows
    // them as long as they hold, whatever its loads find.
    QStringList configurationProblems() const;

    void restartServer();
    void startServer();
    void stopServer();

    // Asks for a dashboard page by its title.
    void navigate(const QString &title);

protected:
    // Health, queue count, recent memories and the breakdown sample, asked for together and
    // stored in that order; a health failure keeps every earlier value and shows its error.
    QCoro::Task<> load() override;

private:
    QCoro::Task<> reloadAfter(std::chrono::milliseconds wait);
    void reachabilityChanged();
    void processRunningChanged(bool running);
    bool engineStarting() const;
    // The page's failure, which also settles the banner on a stopped (or silent) engine.
    void fail(const QString &sentence);
    // A start cannot launch anything: says why and shows no progress.
    bool reportLaunchProblem();

    Timings m_timings;
    std::optional<model::HealthResponse> m_health;
    std::optional<qint64> m_pending;
    bool m_serverActionInProgress = false;
    QList<model::MemoryUnit> m_recentMemories;
    QList<model::MemoryUnit> m_breakdownSample;
    bool m_current = true;
    // The last health outcome was a failure (or a stop); a reload does not forget it.
    bool m_healthFailed = false;
    // The engine answered since our engine process was last seen starting.
    bool m_answeredSinceLaunch = false;
    bool m_recentKnown = false;
    bool m_sampleKnown = false;
};

} // namespace olvane::pages
