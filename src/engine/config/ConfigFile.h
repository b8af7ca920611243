#pragma once

#include "engine/config/PatchError.h"

#include <QString>

#include <functional>

namespace olvane::engine {

// Reads the configuration file (a missing one counts as empty text), applies `edit` and stores
// the result atomically. A file that exists but cannot be read as UTF-8 is left alone
// (Unreadable). A missing data folder is created private; a new file is created 0600 since it
// may hold keys, and an existing file keeps its mode. Reading for display uses readUtf8File().
SaveResult patchConfigFile(const QString &path, const std::function<PatchedText(const QString &)> &edit);

} // namespace olvane::engine
