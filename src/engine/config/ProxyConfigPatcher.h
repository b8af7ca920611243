/*
 * Declares the record behind the [proxy] table and its patcher. The schema specialization is only
 * declared here, so all users share the definition in the source file.
 */
#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QMetaType>

namespace olvane::engine {

// The field defaults double as the values readCurrent reports when the file, table or key is
// missing.
struct ProxySettings {
    bool enabled = false;
    QString backendURL = QStringLiteral("http://127.0.0.1:11434/v1");
    QString backendApiKey;
    bool autoSaveMemories = true;
    double autoSaveImportanceThreshold = 0.5;
    QString injectFormat = QStringLiteral("xml");
    QString provider = QStringLiteral("auto");
    qint64 requestTimeoutSecs = 60;
    qint64 maxRetries = 2;
    bool operator==(const ProxySettings &) const = default;
};

// The [proxy] table: the engine's LLM gateway and the backend it forwards to.
class ProxyConfigPatcher : public WholeTablePatcher<ProxySettings>
{
};

template<>
const TableSchema<ProxySettings> &WholeTablePatcher<ProxySettings>::schema();

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::ProxySettings)
