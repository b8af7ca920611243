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
    , m_sleeper([this](std::chrono::milliseconds pause) { return pauseWhileAlive(this, pause); })
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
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
        const ApiResult<model::HealthResponse> answer = co_await health(RequestContext(m_api, this));
        if (!self)
            co_return;
        const std::chrono::milliseconds pause = record(answer.hasValue());
        // The sleeper may be replaced while it runs; keep the one that was called alive.
        const Sleeper sleeper = m_sleeper;
        co_await sleeper(pause);
    }
}

} // namespace olvane::api
