#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvane::model {

// One memory block. Identity: id.
struct MemoryBlock {
    QString id;
    QString name;
    QString kind;
    QString content;
    bool evergreen = false;
    qint64 position = 0;
    bool enabled = false;
    std::optional<QString> sourcePath;
    QString createdAt;
    QString updatedAt;

    // "Soul", "Facts", "Persona", "Project", or the capitalised name for any other kind.
    QString title() const;
    // The symbol name shown beside the block.
    QString icon() const;

    bool operator==(const MemoryBlock &) const = default;
};

OLVANE_WIRE_RECORD(MemoryBlock, OLVANE_FIELD(id), OLVANE_FIELD(name), OLVANE_FIELD(kind),
                   OLVANE_FIELD(content), OLVANE_FIELD(evergreen), OLVANE_FIELD(position),
                   OLVANE_FIELD(enabled), OLVANE_FIELD(sourcePath), OLVANE_FIELD(createdAt),
                   OLVANE_FIELD(updatedAt))

// The kinds offered when a block is created, in this order.
enum class MemoryBlockKind { soul, facts, persona, project, custom };

QList<MemoryBlockKind> allMemoryBlockKinds();
QString rawValue(MemoryBlockKind kind);
// Exact, case-sensitive; any other text gives no kind.
std::optional<MemoryBlockKind> memoryBlockKindFromRawValue(const QString &text);

} // namespace olvane::model

Q_DECLARE_METATYPE(olvane::model::MemoryBlockKind)
