#pragma once

#include "api/ApiResult.h"
#include "api/RequestContext.h"
#include "model/MemoryRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace olvane::api {

class ApiClient;

// The engine's health answer, decoded whole (GET "/health").
QCoro::Task<ApiResult<model::HealthResponse>> health(const RequestContext &requests);

// Tells whether the local engine answers: polls "/health" every 15 s while it does, and
// after 1, 2, 4, 8, then every 10 s while it does not. onlineGeneration counts the engine's
// returns (the first success after start() included), so pages reload and the outbox
// flushes when it changes. Lives on the main thread; the loop ends once the monitor (or
// its client) is gone. It never starts or stops the engine.
class ServerMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool reachable READ reachable NOTIFY reachableChanged)
    Q_PROPERTY(QDateTime lastChecked READ lastChecked NOTIFY lastCheckedChanged)
    Q_PROPERTY(qint64 onlineGeneration READ onlineGeneration NOTIFY onlineGenerationChanged)

public:
    static constexpr std::chrono::milliseconds upInterval{15000};
    static constexpr std::chrono::milliseconds downStart{1000};
    static constexpr std::chrono::milliseconds downCeiling{10000};

    // Waits for the given pause; tests record the pauses and shorten them.
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    using Clock = std::function<QDateTime()>;

    explicit ServerMonitor(ApiClient *api, QObject *parent = nullptr);

    // Starts the polling loop; later calls do nothing. There is no stop: destroy the monitor.
    void start();
    // While paused nothing is polled and no timer runs (the dashboard is hidden or minimised);
    // resuming polls at once.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    bool reachable() const { return m_reachable; }
    // Invalid until the first poll has finished.
    QDateTime lastChecked() const { return m_lastChecked; }
    qint64 onlineGeneration() const { return m_onlineGeneration; }

    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }
    // The default sleeper: waits for the pause, or less when owner is destroyed first, so a
    // gone monitor does not leave its loop waiting.
    static QCoro::Task<> pauseWhileAlive(QObject *owner, std::chrono::milliseconds pause);
    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    // Each is emitted on every poll that assigns it, also when the value stays the same.
    void reachableChanged();
    void lastCheckedChanged();
    void onlineGenerationChanged();
    void pausedChanged(bool paused);

private:
    QCoro::Task<> run();
    // Waits for the pause, cut short by a pause, a resume or the monitor's end.
    QCoro::Task<> sleep(std::chrono::milliseconds pause);
    // The pause before the next poll, given this poll's outcome.
    std::chrono::milliseconds record(bool ok);

    QPointer<ApiClient> m_api;
    bool m_started = false;
    bool m_paused = false;
    bool m_reachable = false;
    QDateTime m_lastChecked;
    qint64 m_onlineGeneration = 0;
    std::chrono::milliseconds m_backoff = downStart;
    Sleeper m_sleeper;
    Clock m_clock;
};

} // namespace olvane::api
