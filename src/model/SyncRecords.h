#pragma once

// Sync and materializer records decode leniently: an absent or null key keeps the default
// written here, while a present value of another JSON type still fails.

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// The state of one sync direction.
struct SyncStateSnapshot {
    std::optional<QString> cursor;
    std::optional<QString> lastRunAt;
    // "ok", "skipped" and "error" mean a pass ran; anything else, the default included, that
    // none has.
    QString lastStatus = QStringLiteral("never");
    std::optional<QString> lastError;
    qint64 pushedTotal = 0;
    qint64 lastPushed = 0;
    qint64 lastSkipped = 0;
};

OLVANE_WIRE_RECORD(SyncStateSnapshot, wire::Lenient, OLVANE_FIELD(cursor), OLVANE_FIELD(lastRunAt),
                   OLVANE_FIELD(lastStatus), OLVANE_FIELD(lastError), OLVANE_FIELD(pushedTotal),
                   OLVANE_FIELD(lastPushed), OLVANE_FIELD(lastSkipped))

// The engine's sync settings and the state of both directions.
struct SyncStatusResponse {
    bool enabled = false;
    bool operable = false;
    bool pullEnabled = false;
    bool pullOperable = false;
    QString remote;
    bool hasApiKey = false;
    qint64 intervalSecs = 900;
    bool includeBlocks = true;
    bool includeGraph = true;
    std::optional<SyncStateSnapshot> state;
    std::optional<SyncStateSnapshot> pullState;
};

OLVANE_WIRE_RECORD(SyncStatusResponse, wire::Lenient, OLVANE_FIELD(enabled), OLVANE_FIELD(operable),
                   OLVANE_FIELD(pullEnabled), OLVANE_FIELD(pullOperable), OLVANE_FIELD(remote),
                   OLVANE_FIELD(hasApiKey), OLVANE_FIELD(intervalSecs),
                   OLVANE_FIELD(includeBlocks), OLVANE_FIELD(includeGraph), OLVANE_FIELD(state),
                   OLVANE_FIELD(pullState))

// The result of one pass; direction defaults to "push" also for the pull report.
struct SyncPassReport {
    QString direction = QStringLiteral("push");
    qint64 pushed = 0;
    qint64 skipped = 0;
    qint64 blocks = 0;
    qint64 entities = 0;
    qint64 relations = 0;
    std::optional<QString> cursor;
    bool empty = false;
};

OLVANE_WIRE_RECORD(SyncPassReport, wire::Lenient, OLVANE_FIELD(direction), OLVANE_FIELD(pushed),
                   OLVANE_FIELD(skipped), OLVANE_FIELD(blocks), OLVANE_FIELD(entities),
                   OLVANE_FIELD(relations), OLVANE_FIELD(cursor), OLVANE_FIELD(empty))

// The result of one sync run over both directions.
struct SyncCycleReport {
    std::optional<SyncPassReport> push;
    std::optional<SyncPassReport> pull;
    std::optional<QString> pushError;
    std::optional<QString> pullError;
};

OLVANE_WIRE_RECORD(SyncCycleReport, wire::Lenient, OLVANE_FIELD(push), OLVANE_FIELD(pull),
                   OLVANE_FIELD(pushError), OLVANE_FIELD(pullError))

// One project folder the materializer writes to. Decoded strictly; also sent.
struct MaterializerTarget {
    QString dir;
    QList<QString> files;

    bool operator==(const MaterializerTarget &) const = default;
};

OLVANE_WIRE_RECORD(MaterializerTarget, OLVANE_FIELD(dir), OLVANE_FIELD(files))

// The materializer's settings as the engine holds them.
struct MaterializerSettings {
    bool enabled = false;
    qint64 intervalSecs = 300;
    qint64 maxTokens = 800;
    QList<MaterializerTarget> targets;
    QList<QString> rejectedTargets;
};

OLVANE_WIRE_RECORD(MaterializerSettings, wire::Lenient, OLVANE_FIELD(enabled),
                   OLVANE_FIELD(intervalSecs), OLVANE_FIELD(maxTokens), OLVANE_FIELD(targets),
                   OLVANE_FIELD(rejectedTargets))

namespace wire {

// Reads a report's "targets" array of outcome entries (each strict: "outcome", "path" and
// an optional "reason") into one "path: reason" line per refused target with a reason.
struct RefusedReasonsCodec {
    static constexpr bool encoded = false;
    static bool decode(DecodeContext &ctx, QList<QString> &out);
};

} // namespace wire

// The result of one materializer run, or of a dry run.
struct MaterializeReport {
    qint64 written = 0;
    qint64 unchanged = 0;
    qint64 refused = 0;
    bool emptyBrief = false;
    // Filled while decoding from the report's "targets"; refused is not compared with it.
    QList<QString> refusedReasons;
};

OLVANE_WIRE_RECORD(MaterializeReport, wire::Lenient, OLVANE_FIELD(written), OLVANE_FIELD(unchanged),
                   OLVANE_FIELD(refused), OLVANE_FIELD(emptyBrief),
                   OLVANE_FIELD_CODEC(refusedReasons, "targets", wire::RefusedReasonsCodec))

} // namespace olvane::model
