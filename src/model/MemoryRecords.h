/*
 * Records for the engine's health, stored-memory and search answers, each registered field by
 * field with OLVANE_WIRE_RECORD so the wire layer can read and write them. A SearchResult nests a
 * whole MemoryUnit, and a HealthResponse nests its StorageCounts.
 */
#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

namespace olvane::model {

// The engine's answer to its health request.
struct HealthResponse {
    // Registered as a separate wire record so HealthResponse's storage field can be read as a
    // nested object.
    struct StorageCounts {
        qint64 memoriesCount = 0;
        qint64 entitiesCount = 0;
        qint64 eventsCount = 0;
    };

    QString status;
    QString version;
    qint64 uptimeSecs = 0;
    StorageCounts storage;
};

OLVANE_WIRE_RECORD(HealthResponse::StorageCounts, OLVANE_FIELD(memoriesCount),
                   OLVANE_FIELD(entitiesCount), OLVANE_FIELD(eventsCount))
OLVANE_WIRE_RECORD(HealthResponse, OLVANE_FIELD(status), OLVANE_FIELD(version),
                   OLVANE_FIELD(uptimeSecs), OLVANE_FIELD(storage))

// One memory as the engine keeps it. Identity: id.
struct MemoryUnit {
    QString id;
    QString content;
    QString memoryType;
    QString lifecycle;
    double importance = 0;
    bool evergreen = false;
    QList<QString> tags;
    QString space;
    QString createdAt;

    // Compares every field, so two units with the same id but different content or tags are
    // unequal.
    bool operator==(const MemoryUnit &) const = default;
};

OLVANE_WIRE_RECORD(MemoryUnit, OLVANE_FIELD(id), OLVANE_FIELD(content), OLVANE_FIELD(memoryType),
                   OLVANE_FIELD(lifecycle), OLVANE_FIELD(importance), OLVANE_FIELD(evergreen),
                   OLVANE_FIELD(tags), OLVANE_FIELD(space), OLVANE_FIELD(createdAt))

// One hit of a memory search.
struct SearchResult {
    MemoryUnit memory;
    // Taken as sent; no range is enforced here.
    double score = 0;
    QString stage;
};

OLVANE_WIRE_RECORD(SearchResult, OLVANE_FIELD(memory), OLVANE_FIELD(score), OLVANE_FIELD(stage))

} // namespace olvane::model
