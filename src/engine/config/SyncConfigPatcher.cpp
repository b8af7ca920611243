/*
 * Supplies the schema that WholeTablePatcher<SyncSettings> uses for the [sync] table. The schema
 * ties each TOML key to a SyncSettings member by kind: flag, text, integer or text list.
 */
#include "engine/config/SyncConfigPatcher.h"

namespace olvane::engine {

template<>
const TableSchema<SyncSettings> &WholeTablePatcher<SyncSettings>::schema()
{
    // The function-local static is built on the first call and shared after it. The chain lists
    // the keys in this order, with the comment entry placed between remote_url and interval_secs.
    static const TableSchema<SyncSettings> table = TableSchema<SyncSettings>(QStringLiteral("[sync]"))
        .flag(QStringLiteral("enabled"), &SyncSettings::enabled)
        .text(QStringLiteral("remote_url"), &SyncSettings::remoteURL)
        .comment(QStringLiteral("# api_key lives in the Keychain, not here \u2014 see SyncConfigPatcher."))
        .integer(QStringLiteral("interval_secs"), &SyncSettings::intervalSecs)
        .flag(QStringLiteral("include_blocks"), &SyncSettings::includeBlocks)
        .flag(QStringLiteral("include_graph"), &SyncSettings::includeGraph)
        .textList(QStringLiteral("spaces"), &SyncSettings::spaces)
        .flag(QStringLiteral("pull_enabled"), &SyncSettings::pullEnabled);
    return table;
}

} // namespace olvane::engine
