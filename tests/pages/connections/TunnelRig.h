#pragma once

#include "pages/connections/ConnectionsFixture.h"

#include "engine/PreferenceFlags.h"
#include "engine/TunnelManager.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace olvane::pagetest {

// Lets a stopped helper exit and the supervisor's wait for it end, so nothing is left suspended
// when the supervisor goes.
inline void settleTunnel(engine::TunnelManager *tunnel)
{
    QDeadlineTimer deadline(5000);
    const auto running = [tunnel] {
        const auto processes = tunnel->findChildren<QProcess *>();
        return std::any_of(processes.begin(), processes.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    while (tunnel && running() && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(50);
}

// A tunnel supervisor over a stand-in cloudflared that prints the public address at once, never,
// or is missing.
struct TunnelRig {
    enum class Helper { missing, printsUrl, silent };
    explicit TunnelRig(Helper kind = Helper::missing, std::chrono::milliseconds startTimeout = std::chrono::seconds(30))
    {
        if (kind != Helper::missing)
            helper(kind == Helper::printsUrl);
        engine::TunnelTimings timings;
        timings.startTimeout = startTimeout;
        timings.maxRestarts = 0;
        tunnel = std::make_unique<engine::TunnelManager>(timings, QStringList{dir.path()});
    }
    // A helper that prints the public address at once (or never) and keeps running.
    void helper(bool printsUrl)
    {
        test::ConnectorTestEnvironment::writeFile(
            dir.filePath(QStringLiteral("cloudflared")),
            printsUrl ? QByteArray("#!/bin/sh\necho 'INF |  https://quick-fox-1.trycloudflare.com  |'\nexec sleep 30\n")
                      : QByteArray("#!/bin/sh\nexec sleep 30\n"),
            true);
    }
    ~TunnelRig()
    {
        if (tunnel) {
            tunnel->stop(false);
            settleTunnel(tunnel.get());
        }
    }
    static inline const QString url = QStringLiteral("https://quick-fox-1.trycloudflare.com");

    QTemporaryDir dir;
    std::unique_ptr<engine::TunnelManager> tunnel;
    ManualScheduler timers;
    pages::ActionContext actions{nullptr}; // the switch's; it sends no request
};

} // namespace olvane::pagetest
