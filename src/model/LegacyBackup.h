#pragma once

#include "model/MemoryBlockRecords.h"
#include "model/MemoryRecords.h"
#include "model/wire/Wire.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace olvane::model {

// The older backup file: the memories and, optionally, the memory blocks, written with the
// field names themselves as keys ("memoryType", not "memory_type").
struct LegacyBackup {
    QList<MemoryUnit> memories;
    std::optional<QList<MemoryBlock>> blocks; // absent or null: none

    bool operator==(const LegacyBackup &) const = default;
};

OLVANE_WIRE_RECORD(LegacyBackup, OLVANE_FIELD(memories), OLVANE_FIELD(blocks))

// Every key required, every value of its type; the error names the key path of the first
// failure ("memories[3].memoryType"). Keys not named in the records are ignored.
DecodeResult<LegacyBackup> decodeLegacyBackup(QByteArrayView json);

} // namespace olvane::model
