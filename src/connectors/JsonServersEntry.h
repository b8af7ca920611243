#pragma once

#include "connectors/McpClientCatalogue.h"
#include "model/OrderedJson.h"

namespace olvane::connectors {

// The engine entry "Olvane" in a JSON client configuration's servers object.
namespace JsonServersEntry {

model::JsonValue entry(ConfigFormat format, const QString &binary, const QString &serverConfigPath);

// The status word for the file's bytes (the client is installed).
QString classify(const QByteArray &bytes, const QString &configKey);

// Puts the entry in place of an earlier "Olvane" or "olvane" member, else at the end.
void install(model::JsonValue &root, const QString &configKey, const model::JsonValue &entry);

// Takes out "Olvane" and "olvane"; the servers member is kept (created when absent).
void remove(model::JsonValue &root, const QString &configKey);

} // namespace JsonServersEntry

} // namespace olvane::connectors
