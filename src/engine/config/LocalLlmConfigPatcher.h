#pragma once

#include "engine/config/ConfigPatcher.h"

namespace olvane::engine {

// The [local_llm] table: whether the engine's workers use a local llama-server, the GGUF model
// it serves and where its executable is. The app writes `enabled` and `model_path` only.
class LocalLlmConfigPatcher : public ConfigPatcher
{
public:
    static inline const QString section = QStringLiteral("[local_llm]");

    // Absent keys are left absent, so a reader keeps what it had for them.
    struct Values {
        std::optional<bool> enabled;
        std::optional<QString> modelPath;
        std::optional<QString> binaryPath;
        bool operator==(const Values &) const = default;
    };

    // The keys as TOML reads them (strings decoded, comments dropped; the last assignment wins);
    // `enabled` is on only for true or "true". Nothing for a missing, unreadable or non-UTF-8 file.
    static Values readCurrent(const QString &path = configPath());
    // Sets `enabled`, then `model_path` (a basic string), each as one key line; a missing table
    // is appended with model_path above enabled.
    static SaveResult write(bool enabled, const QString &modelPath, const QString &path = configPath());
    // The same edit on a text, without touching a file.
    static PatchedText patchText(const QString &text, bool enabled, const QString &modelPath);
};

} // namespace olvane::engine
