#include "api/ServerMonitor.h"

#include "api/ApiClient.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace olvane::api {

QCoro::Task<> ServerMonitor::pauseWhileAlive(QObject *owner, std::chrono::milliseconds pause)
{
    QTimer timer;
    timer.setSingleShot(true);
    // The long pauses need no more than second precision, so they share wake-ups with other timers.
    if (pause >= std::chrono::seconds(5))
        timer.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(owner, &QObject::destroyed, &timer, [&timer] { timer.start(0); });
    timer.start(pause);
    co_await qCoro(timer).waitForTimeout();
}

QCoro::Task<ApiResult<model::HealthResponse>> health(const RequestContext &requests)
{
    return requests.get<model::HealthResponse>(QStringLiteral("/health"));
}

ServerMonitor::ServerMonitor(ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_sleeper([this](std::chrono::milliseconds pause) { return sleep(pause); })
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

QCoro::Task<> ServerMonitor::sleep(std::chrono::milliseconds pause)
{
    QTimer timer;
    timer.setObjectName(QStringLiteral("reachabilityPause"));
    timer.setSingleShot(true);
    if (pause >= std::chrono::seconds(5))
        timer.setTimerType(Qt::VeryCoarseTimer);
    connect(this, &QObject::destroyed, &timer, [&timer] { timer.start(0); });
    connect(this, &ServerMonitor::pausedChanged, &timer, [&timer] { timer.start(0); });
    timer.start(pause);
    co_await qCoro(timer).waitForTimeout();
}

void ServerMonitor::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged(paused);
}

void ServerMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    run(); // runs on by itself; it ends at the first loop head after the monitor is gone
}

std::chrono::milliseconds ServerMonitor::record(bool ok)
{
    const bool wasReachable = m_reachable;
    m_reachable = ok;
    Q_EMIT reachableChanged();
    m_lastChecked = m_clock();
    Q_EMIT lastCheckedChanged();
    if (!ok) {
        const std::chrono::milliseconds pause = m_backoff;
        m_backoff = std::min(m_backoff * 2, downCeiling);
        return pause;
    }
    if (!wasReachable) {
        ++m_onlineGeneration;
        Q_EMIT onlineGenerationChanged();
    }
    m_backoff = downStart;
    return upInterval;
}

QCoro::Task<> ServerMonitor::run()
{
    const QPointer<ServerMonitor> self(this);
    while (self && m_api) {
        while (m_paused) {
            // Ended by the resume (or the monitor's end); a day away, it wakes nobody before.
            co_await sleep(std::chrono::hours(24));
            if (!self || !m_api)
                co_return;
        }
        const ApiResult<model::HealthResponse> answer = co_await health(RequestContext(m_api, this));
        if (!self)
            co_return;
        const std::chrono::milliseconds pause = record(answer.hasValue());
        if (m_paused)
            continue;
        // The sleeper may be replaced while it runs; keep the one that was called alive.
        const Sleeper sleeper = m_sleeper;
        co_await sleeper(pause);
    }
}

} // namespace olvane::api
