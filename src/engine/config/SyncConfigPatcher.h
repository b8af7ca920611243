#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QMetaType>

namespace olvane::engine {

struct SyncSettings {
    bool enabled = false;
    QString remoteURL;
    qint64 intervalSecs = 900;
    bool includeBlocks = true;
    bool includeGraph = true;
    QStringList spaces;
    bool pullEnabled = false;
    bool operator==(const SyncSettings &) const = default;
};

// The [sync] table: how the engine syncs memory with a remote. The credential is not kept here;
// the engine gets it in its environment at launch.
class SyncConfigPatcher : public WholeTablePatcher<SyncSettings>
{
};

template<>
const TableSchema<SyncSettings> &WholeTablePatcher<SyncSettings>::schema();

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::SyncSettings)
