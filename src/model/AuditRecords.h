#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// Who made a commit. Its kind travels under "type".
struct CommitAuthor {
    QString type_;
    std::optional<QString> id;

    // "kind:id", or the kind alone when there is no id or an empty one.
    QString label() const;

    bool operator==(const CommitAuthor &) const = default;
};

OLVANE_WIRE_RECORD(CommitAuthor, OLVANE_FIELD_KEY(type_, "type"), OLVANE_FIELD(id))

// One change to one memory. Identity: memoryId followed by op.
struct MemoryDelta {
    QString op;
    QString memoryId;
    std::optional<QString> content;
    std::optional<QString> oldContent;
    std::optional<QString> newContent;
    std::optional<QString> from;
    std::optional<QString> to;

    QString id() const { return memoryId + op; }
    // One line describing the change, cut by user-perceived characters.
    QString summary() const;

    bool operator==(const MemoryDelta &) const = default;
};

OLVANE_WIRE_RECORD(MemoryDelta, OLVANE_FIELD(op), OLVANE_FIELD(memoryId), OLVANE_FIELD(content),
                   OLVANE_FIELD(oldContent), OLVANE_FIELD(newContent), OLVANE_FIELD(from),
                   OLVANE_FIELD(to))

// One commit of the audit trail. Identity: hash.
struct AuditCommit {
    QString hash;
    QList<QString> parentHashes;
    CommitAuthor author;
    QString timestamp;
    QString message;
    QList<MemoryDelta> changes;
    QString space;

    QString id() const { return hash; }
    QString commitHash() const { return hash; }

    bool operator==(const AuditCommit &) const = default;
};

OLVANE_WIRE_RECORD(AuditCommit, OLVANE_FIELD(hash), OLVANE_FIELD(parentHashes),
                   OLVANE_FIELD(author), OLVANE_FIELD(timestamp), OLVANE_FIELD(message),
                   OLVANE_FIELD(changes), OLVANE_FIELD(space))

// The changes of one memory within a structural diff. Identity: memoryId.
struct MemoryDiffGroup {
    QString memoryId;
    QString netStatus;
    QList<MemoryDelta> deltas;

    QString id() const { return memoryId; }

    bool operator==(const MemoryDiffGroup &) const = default;
};

OLVANE_WIRE_RECORD(MemoryDiffGroup, OLVANE_FIELD(memoryId), OLVANE_FIELD(netStatus),
                   OLVANE_FIELD(deltas))

// The structural comparison of two commits.
struct StructuralDiff {
    QString fromHash;
    QString toHash;
    qint64 commitCount = 0;
    QList<MemoryDelta> changes;
    QList<MemoryDiffGroup> byMemory;
};

OLVANE_WIRE_RECORD(StructuralDiff, OLVANE_FIELD(fromHash), OLVANE_FIELD(toHash),
                   OLVANE_FIELD(commitCount), OLVANE_FIELD(changes), OLVANE_FIELD(byMemory))

} // namespace olvane::model
