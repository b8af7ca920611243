#pragma once

// Records that belong to the engine client's own calls: request items, the lifecycle and
// pack-import reports, and the conversation-ingest and transcript-import answers.

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// One memory of a batch insert; encoded only.
struct BatchMemoryItem {
    QString content;
    QString memoryType;
    QString space;
    QList<QString> tags;
    bool evergreen = false;
};

OLVANE_WIRE_RECORD(BatchMemoryItem, OLVANE_FIELD(content), OLVANE_FIELD(memoryType), OLVANE_FIELD(space),
                   OLVANE_FIELD(tags), OLVANE_FIELD(evergreen))

// What one lifecycle pass changed.
struct LifecycleReport {
    qint64 activated = 0;
    qint64 archived = 0;
    qint64 expired = 0;
    qint64 promoted = 0;
};

OLVANE_WIRE_RECORD(LifecycleReport, OLVANE_FIELD(activated), OLVANE_FIELD(archived), OLVANE_FIELD(expired),
                   OLVANE_FIELD(promoted))

// The engine's account of one pack import.
struct PackImportReport {
    struct MemoryCounts {
        qint64 inserted = 0;
        qint64 skippedDuplicate = 0;
        qint64 remapped = 0;
        qint64 deleted = 0;
    };
    struct Counts {
        qint64 inserted = 0;
        qint64 updated = 0;
        qint64 skipped = 0;
    };

    QString mode;
    QString packName;
    QString packVersion;
    MemoryCounts memories;
    Counts blocks;
    Counts entities;
    Counts relations;
    Counts embeddings;
    std::optional<QList<QString>> warnings;
};

OLVANE_WIRE_RECORD(PackImportReport::MemoryCounts, OLVANE_FIELD(inserted), OLVANE_FIELD(skippedDuplicate),
                   OLVANE_FIELD(remapped), OLVANE_FIELD(deleted))
OLVANE_WIRE_RECORD(PackImportReport::Counts, OLVANE_FIELD(inserted), OLVANE_FIELD(updated), OLVANE_FIELD(skipped))
OLVANE_WIRE_RECORD(PackImportReport, OLVANE_FIELD(mode), OLVANE_FIELD(packName), OLVANE_FIELD(packVersion),
                   OLVANE_FIELD(memories), OLVANE_FIELD(blocks), OLVANE_FIELD(entities), OLVANE_FIELD(relations),
                   OLVANE_FIELD(embeddings), OLVANE_FIELD(warnings))

// How an imported pack meets the memories already stored.
enum class PackImportMode { Merge };

// The engine's conversation extraction queue.
struct ConversationQueueStats {
    qint64 pending = 0;
    QString llmBackend; // "none" when extraction has no backend
};

OLVANE_WIRE_RECORD(ConversationQueueStats, OLVANE_FIELD(pending), OLVANE_FIELD(llmBackend))

// One exchange sent in a batch of imported conversation turns.
struct IngestTurn {
    QString userMessage;
    QString assistantResponse;
};

OLVANE_WIRE_RECORD(IngestTurn, OLVANE_FIELD(userMessage), OLVANE_FIELD(assistantResponse))

struct BatchIngestResult {
    qint64 queued = 0;
    qint64 rejected = 0;
    std::optional<qint64> duplicates;
};

OLVANE_WIRE_RECORD(BatchIngestResult, OLVANE_FIELD(queued), OLVANE_FIELD(rejected), OLVANE_FIELD(duplicates))

// A kind of local transcript the engine can read. Identity: sourceId.
struct TranscriptSourceInfo {
    QString sourceId;
    QString displayName;
    QList<QString> defaultRoots;
};

OLVANE_WIRE_RECORD(TranscriptSourceInfo, OLVANE_FIELD(sourceId), OLVANE_FIELD(displayName),
                   OLVANE_FIELD(defaultRoots))

struct TranscriptImportSettings {
    bool enabled = false;
    QList<QString> sources;
    QList<QString> includeDirs;
    QList<TranscriptSourceInfo> availableSources;
};

OLVANE_WIRE_RECORD(TranscriptImportSettings, OLVANE_FIELD(enabled), OLVANE_FIELD(sources), OLVANE_FIELD(includeDirs),
                   OLVANE_FIELD(availableSources))

struct TranscriptScanReport {
    qint64 resources = 0;
    qint64 turnsRead = 0;
    qint64 queued = 0;
    qint64 duplicates = 0;
    qint64 skippedShort = 0;
    qint64 skippedSecret = 0;
    bool dryRun = false;
};

OLVANE_WIRE_RECORD(TranscriptScanReport, OLVANE_FIELD(resources), OLVANE_FIELD(turnsRead), OLVANE_FIELD(queued),
                   OLVANE_FIELD(duplicates), OLVANE_FIELD(skippedShort), OLVANE_FIELD(skippedSecret),
                   OLVANE_FIELD(dryRun))

struct TranscriptPurgeResult {
    QString source;
    qint64 deleted = 0;
};

OLVANE_WIRE_RECORD(TranscriptPurgeResult, OLVANE_FIELD(source), OLVANE_FIELD(deleted))

} // namespace olvane::api
