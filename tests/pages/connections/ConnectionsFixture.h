#pragma once

#include "connectors/ConnectorTestEnvironment.h"
#include "pages/PageFakes.h"

#include "connectors/HooksLocalInstaller.h"
#include "connectors/McpLocalInstaller.h"
#include "engine/TunnelManager.h"
#include "pages/connections/ConnectionsState.h"

#include <QFileInfo>

#include <functional>
#include <memory>
#include <vector>

namespace olvane::pagetest {

// Delayed actions the page scheduled, run by the test when it chooses.
struct ManualScheduler {
    // One queued call: its delay is recorded for checks but never waited for.
    struct Pending {
        std::chrono::milliseconds delay;
        // A weak pointer, so runNext can tell the context was destroyed after the action was
        // queued.
        QPointer<QObject> context;
        std::function<void()> action;
    };
    // Shared so every scheduler() lambda and this struct see one list, which outlives the struct
    // as long as a lambda holds it.
    std::shared_ptr<std::vector<Pending>> pending = std::make_shared<std::vector<Pending>>();

    pages::DelayScheduler scheduler() const
    {
        // Captures the shared list rather than this, so a scheduler handed to a state stays valid
        // whatever happens to the ManualScheduler.
        auto list = pending;
        return [list](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            // Appended in call order; runNext takes from the front, so actions run in the order
            // they were scheduled, whatever their delays.
            list->push_back({delay, context, std::move(action)});
        };
    }
    // Runs the oldest pending action.
    void runNext()
    {
        // Requires a pending action; it is copied out before the erase so the action can schedule
        // more without touching a removed element.
        Pending next = pending->front();
        pending->erase(pending->begin());
        // A context destroyed since, or passed as null, leaves the QPointer null: the action is
        // dropped, though still taken off the list.
        if (next.context)
            next.action();
    }
};

inline QByteArray sessionJson(const QString &id, const QString &client, const QString &version)
{
    // A null QString gives JSON null, while an empty but non-null one gives "".
    const QString versionJson = version.isNull() ? QStringLiteral("null") : QStringLiteral("\"%1\"").arg(version);
    // total_tool_calls is the id's length times 7, so "s1" gives 14 and "s22" gives 21, different
    // for ids of different lengths.
    return QStringLiteral(R"({"id":"%1","client_name":"%2","client_version":%3,"connected_at":"2026-12-13T01:00:00Z",)"
                          R"("last_ping_at":"2026-12-13T01:59:00Z","total_tool_calls":%4})")
        .arg(id, client, versionJson)
        .arg(id.size() * 7)
        .toUtf8();
}

inline QByteArray callJson(int n, bool success = true, bool latency = true)
{
    // The call's id is "c" followed by n, and its latency 40+n milliseconds or null.
    return QStringLiteral(R"({"id":"c%1","client_name":"Cursor","tool_name":"search_context","called_at":"2026-12-13T01:58:00Z",)"
                          R"("latency_ms":%2,"success":%3})")
        .arg(n)
        .arg(latency ? QString::number(40 + n) : QStringLiteral("null"), success ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

inline QByteArray callsJson(int count)
{
    QByteArrayList items;
    for (int i = 0; i < count; ++i)
        items.append(callJson(i, i % 5 != 4, i % 3 != 2));
    // Wraps the items as a JSON array; a count of zero gives "[]".
    return '[' + items.join(',') + ']';
}

inline QByteArray usageJson(const QByteArrayList &rows)
{
    // Only the clients array varies; the other sections are fixed at zero or empty.
    return R"({"window_days":7,"clients":[)" + rows.join(',')
           + R"(],"deterministic":{"injected":0,"skipped":0,"failed":0,"by_surface":{}},"unattributed_http_sessions":0})";
}

inline QByteArray usageRow(const QString &client, int sessions, int withRecall)
{
    // recall_rate is always 0.5 whatever the counts; the tests read sessions and
    // sessions_with_recall.
    return QStringLiteral(R"({"client_name":"%1","transport":"stdio","variant":"","sessions":%2,"sessions_with_recall":%3,)"
                          R"("recall_rate":0.5,"sessions_with_write":0,"write_rate":0,"model_initiated_calls":1,)"
                          R"("harness_initiated_calls":0})")
        .arg(client)
        .arg(sessions)
        .arg(withRecall)
        .toUtf8();
}

// A temporary home with AI clients in it, the engine's HTTP peer and our helper executables.
struct ConnectionsRig {
    ConnectionsRig()
    {
        // Cursor and Claude Desktop are installed; the others are not.
        QDir().mkpath(t.homePath(QStringLiteral(".cursor")));
        t.writeFile(QDir(t.env.path).filePath(QStringLiteral("claude-desktop")), "#!/bin/sh\n", true);
        // Puts a script where McpLocalInstaller looks for the MCP binary, the path later expected
        // as an installed entry's command.
        t.writeFile(connectors::McpLocalInstaller(t.env).mcpBinaryPath(), "#!/bin/sh\n", true);
        // By default the CLI's export succeeds; tests that need it to fail call setCli again
        // before building a state.
        setCli(exportingCli());
    }

    // olvane-cli as the plugin export and the hook preview find it.
    void setCli(const QByteArray &script)
    {
        t.writeFile(connectors::HooksLocalInstaller(t.env).cliBinaryPath(), script, true);
    }
    static QByteArray exportingCli()
    {
        // The script scans its arguments for --out and, if one is given, creates
        // <out>/olvane/plugin.json holding the word plugin; it exits 0 either way.
        return "#!/bin/sh\nout=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --out ] && out=$2; shift; done\n"
               "[ -n \"$out\" ] && mkdir -p \"$out/olvane\" && printf plugin > \"$out/olvane/plugin.json\"\nexit 0\n";
    }

    void serveEngine(const QByteArray &sessions, const QByteArray &calls, const QByteArray &usage)
    {
        // Routes carry their query strings exactly as the state requests them; requestTargets
        // lists these same three targets.
        rig.peer->route("GET", "/admin/connections?limit=100&active_only=true", test::HttpResponse::json(sessions));
        rig.peer->route("GET", "/admin/connections/activity?limit=30", test::HttpResponse::json(calls));
        rig.peer->route("GET", "/v1/metrics/mcp/tool-usage?window_days=7", test::HttpResponse::json(usage));
    }
    void serveTypicalEngine()
    {
        // Two sessions, the second without a version, 30 calls, and usage for two clients, the
        // second with sessions but no recall.
        serveEngine('[' + sessionJson(QStringLiteral("s1"), QStringLiteral("Cursor"), QStringLiteral("1.2.0")) + ',' + sessionJson(QStringLiteral("s22"), QStringLiteral("claude-code"), QString()) + ']',
                    callsJson(30), usageJson({usageRow(QStringLiteral("Cursor"), 5, 3), usageRow(QStringLiteral("claude-code"), 4, 0)}));
    }

    QStringList requestTargets() const
    {
        QStringList targets;
        for (const auto &request : rig.peer->requests())
            targets.append(QString::fromUtf8(request.target));
        // Sorted because the loads may go out in any order; tests compare against alphabetical
        // lists.
        targets.sort();
        return targets;
    }

    // Builds a fresh setup per call, so a second state on the same rig gets the same clients,
    // tunnel and shared pending list.
    pages::ConnectionsSetup setup()
    {
        pages::ConnectionsSetup s;
        s.clients = t.env;
        s.pluginTempDir = t.root();
        s.tunnel = tunnel.get();
        s.scheduler = timers.scheduler();
        s.hookPreviewTimeout = std::chrono::milliseconds(5000);
        return s;
    }

    // Declared before the members below because tunnel's initializer calls t.root(), and members
    // are initialized in declaration order.
    test::ConnectorTestEnvironment t;
    PageRig rig;
    ManualScheduler timers;
    // No helper anywhere: the tunnel is not available unless a test gives it one.
    std::unique_ptr<engine::TunnelManager> tunnel
        = std::make_unique<engine::TunnelManager>(engine::TunnelTimings{}, QStringList{t.root() + QStringLiteral("/no-tunnel")});
};

} // namespace olvane::pagetest
