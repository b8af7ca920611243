#pragma once

#include "engine/config/PatchError.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace olvane::engine {

// Stores the configuration, which holds the admin key and other keys: readable and writable by
// its owner only (0600), whatever mode it had. When others could read it before, server.log
// beside it says that this changed.
bool writeConfigFile(const QString &path, const QByteArray &bytes);

// Reads the configuration file (a missing one counts as empty text), applies `edit` and stores
// the result atomically. A file that exists but cannot be read as UTF-8 is left alone
// (Unreadable). A missing data folder is created private; the file is stored by writeConfigFile().
// Reading for display uses readUtf8File().
SaveResult patchConfigFile(const QString &path, const std::function<PatchedText(const QString &)> &edit);

} // namespace olvane::engine
