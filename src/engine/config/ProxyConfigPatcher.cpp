/*
 * Defines the [proxy] table layout, mixing flag, text, number and integer keys, each bound to a
 * ProxySettings field and written in this order.
 */
#include "engine/config/ProxyConfigPatcher.h"

namespace olvane::engine {

template<>
const TableSchema<ProxySettings> &WholeTablePatcher<ProxySettings>::schema()
{
    static const TableSchema<ProxySettings> table = TableSchema<ProxySettings>(QStringLiteral("[proxy]"))
        .flag(QStringLiteral("enabled"), &ProxySettings::enabled)
        .text(QStringLiteral("backend_url"), &ProxySettings::backendURL)
        .text(QStringLiteral("backend_api_key"), &ProxySettings::backendApiKey)
        .flag(QStringLiteral("auto_save_memories"), &ProxySettings::autoSaveMemories)
        .number(QStringLiteral("auto_save_importance_threshold"), &ProxySettings::autoSaveImportanceThreshold)
        .text(QStringLiteral("inject_format"), &ProxySettings::injectFormat)
        .text(QStringLiteral("provider"), &ProxySettings::provider)
        .integer(QStringLiteral("request_timeout_secs"), &ProxySettings::requestTimeoutSecs)
        .integer(QStringLiteral("max_retries"), &ProxySettings::maxRetries);
    return table;
}

} // namespace olvane::engine
