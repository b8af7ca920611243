#pragma once

#include "engine/config/PatchError.h"

#include <QString>

#include <functional>
#include <optional>

namespace olvane::engine {

// The engine configuration file on disk: read as UTF-8 text, written whole through QSaveFile.
class ConfigFile
{
public:
    // The text of the file; no value when it is missing, cannot be opened or is not UTF-8.
    static std::optional<QString> readText(const QString &path);

    // Reads the file (a missing one counts as empty text), applies `patch` and stores the result.
    // A file that exists but cannot be read as UTF-8 is left alone (Unreadable). The folder is
    // created when missing (0700); a new file is created 0600 since it may hold keys, and an
    // existing file keeps its mode.
    static SaveResult patch(const QString &path, const std::function<PatchedText(const QString &)> &edit);
};

} // namespace olvane::engine
