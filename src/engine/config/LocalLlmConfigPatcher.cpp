/*
 * Reads and edits [local_llm] key by key rather than as a whole table, so keys the app does not
 * own, such as binary_path, stay as written. Reading scans the table's entries. Writing chains two
 * patchKey calls from RetrievalConfigPatcher, and patchConfigFile wraps that text edit in the file
 * read and store.
 */
#include "engine/config/LocalLlmConfigPatcher.h"

#include "engine/config/RetrievalConfigPatcher.h"

namespace olvane::engine {

LocalLlmConfigPatcher::Values LocalLlmConfigPatcher::readCurrent(const QString &path)
{
    Values values;
    const auto text = readUtf8File(path);
    if (!text)
        return values;
    // There is no early return, so a later assignment of the same key overwrites an earlier one.
    for (const toml::TableEntry &entry : toml::tableEntries(*text, section)) {
        if (entry.key == QLatin1String("enabled"))
            values.enabled = tomlValueText(entry.value) == QLatin1String("true");
        else if (entry.key == QLatin1String("model_path"))
            values.modelPath = tomlValueText(entry.value);
        else if (entry.key == QLatin1String("binary_path"))
            values.binaryPath = tomlValueText(entry.value);
    }
    return values;
}

PatchedText LocalLlmConfigPatcher::patchText(const QString &text, bool enabled, const QString &modelPath)
{
    const PatchedText patched = RetrievalConfigPatcher::patchKey(text, section, QStringLiteral("enabled"), TomlValue(enabled));
    // A failed first edit is returned as it is, so model_path is never set without enabled.
    if (!patched.ok())
        return patched;
    return RetrievalConfigPatcher::patchKey(patched.text, section, QStringLiteral("model_path"), TomlValue(modelPath));
}

SaveResult LocalLlmConfigPatcher::write(bool enabled, const QString &modelPath, const QString &path)
{
    return patchConfigFile(path, [&](const QString &text) { return patchText(text, enabled, modelPath); });
}

} // namespace olvane::engine
