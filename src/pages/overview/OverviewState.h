#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageEnvironment.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace olvane::pages {

// What the overview page shows and the loads behind it. The page is a view over this object;
// it lives as long as the page and everything it sends ends with it.
class OverviewState : public QObject
{
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds afterRestart{2000};
        std::chrono::milliseconds afterStart{3000};
    };

    explicit OverviewState(const PageEnvironment &environment, QObject *parent = nullptr);
    OverviewState(const PageEnvironment &environment, Timings timings, QObject *parent = nullptr);

    const PageEnvironment &environment() const { return m_environment; }

    const std::optional<model::HealthResponse> &health() const { return m_health; }
    std::optional<qint64> pending() const { return m_pending; }
    const std::optional<QString> &error() const { return m_error; }
    bool serverActionInProgress() const { return m_serverActionInProgress; }
    const QList<model::MemoryUnit> &recentMemories() const { return m_recentMemories; }
    const QList<model::MemoryUnit> &breakdownSample() const { return m_breakdownSample; }

    // The server banner's notion of a running engine: a health answer and no error since.
    bool engineRunning() const { return m_health && !m_error; }

    // Health, queue count, recent memories and the breakdown sample, asked for together and
    // stored in that order; a health failure keeps every earlier value and shows its error.
    QCoro::Task<> reload();
    // Reloads whenever the monitor's online generation changes from now on.
    void watchReachability();

    void restartServer();
    void startServer();
    void stopServer();

    // Asks for a dashboard page by its title.
    void navigate(const QString &title);

    int reloadsStarted() const { return m_reloadsStarted; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> reloadAfter(std::chrono::milliseconds wait);

    PageEnvironment m_environment;
    Timings m_timings;
    std::optional<model::HealthResponse> m_health;
    std::optional<qint64> m_pending;
    std::optional<QString> m_error;
    bool m_serverActionInProgress = false;
    QList<model::MemoryUnit> m_recentMemories;
    QList<model::MemoryUnit> m_breakdownSample;
    int m_lastGeneration = 0;
    int m_reloadsStarted = 0;
};

} // namespace olvane::pages
