#pragma once

#include "model/McpSetupClientStatus.h"
#include "model/wire/Wire.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace olvane::model {

// One MCP client connection known to the engine. Identity: id.
struct McpConnection {
    QString id;
    QString clientName;
    std::optional<QString> clientVersion;
    QString connectedAt;
    QString lastPingAt;
    qint64 totalToolCalls = 0;

    bool operator==(const McpConnection &) const = default;
};

OLVANE_WIRE_RECORD(McpConnection, OLVANE_FIELD(id), OLVANE_FIELD(clientName),
                   OLVANE_FIELD(clientVersion), OLVANE_FIELD(connectedAt),
                   OLVANE_FIELD(lastPingAt), OLVANE_FIELD(totalToolCalls))

// One recent MCP tool call. Identity: id.
struct McpToolCallActivity {
    QString id;
    QString clientName;
    QString toolName;
    QString calledAt;
    std::optional<qint64> latencyMs;
    bool success = false;
};

OLVANE_WIRE_RECORD(McpToolCallActivity, OLVANE_FIELD(id), OLVANE_FIELD(clientName),
                   OLVANE_FIELD(toolName), OLVANE_FIELD(calledAt), OLVANE_FIELD(latencyMs),
                   OLVANE_FIELD(success))

// MCP usage of one client, transport and variant within the report window; the rates are
// taken as sent. Identity: the three texts joined with "|", unescaped.
struct McpClientUsage {
    QString clientName;
    QString transport;
    QString variant;
    qint64 sessions = 0;
    qint64 sessionsWithRecall = 0;
    double recallRate = 0;
    qint64 sessionsWithWrite = 0;
    double writeRate = 0;
    qint64 modelInitiatedCalls = 0;
    qint64 harnessInitiatedCalls = 0;

    QString id() const
    {
        return clientName + QLatin1Char('|') + transport + QLatin1Char('|') + variant;
    }
};

OLVANE_WIRE_RECORD(McpClientUsage, OLVANE_FIELD(clientName), OLVANE_FIELD(transport),
                   OLVANE_FIELD(variant), OLVANE_FIELD(sessions), OLVANE_FIELD(sessionsWithRecall),
                   OLVANE_FIELD(recallRate), OLVANE_FIELD(sessionsWithWrite),
                   OLVANE_FIELD(writeRate), OLVANE_FIELD(modelInitiatedCalls),
                   OLVANE_FIELD(harnessInitiatedCalls))

// Counts of deterministic context injections within the window.
struct McpInjectionSummary {
    qint64 injected = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    QMap<QString, qint64> bySurface;
};

OLVANE_WIRE_RECORD(McpInjectionSummary, OLVANE_FIELD(injected), OLVANE_FIELD(skipped),
                   OLVANE_FIELD(failed), OLVANE_FIELD(bySurface))

struct McpToolUsageReport {
    qint64 windowDays = 0;
    QList<McpClientUsage> clients;
    McpInjectionSummary deterministic;
    qint64 unattributedHttpSessions = 0;
};

OLVANE_WIRE_RECORD(McpToolUsageReport, OLVANE_FIELD(windowDays), OLVANE_FIELD(clients),
                   OLVANE_FIELD(deterministic), OLVANE_FIELD(unattributedHttpSessions))

} // namespace olvane::model
