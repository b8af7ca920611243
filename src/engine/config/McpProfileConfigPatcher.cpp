/*
 * Maps the tool profile to and from tool_profile in [mcp]. Reading takes the first matching entry
 * and falls back to Personal. Writing replaces or inserts that one key line through setTableKey
 * and stores the result with patchConfigFile.
 */
#include "engine/config/McpProfileConfigPatcher.h"

namespace olvane::engine {

namespace {

const QString mcpHeader = QStringLiteral("[mcp]");
const QString profileKey = QStringLiteral("tool_profile");

} // namespace

QString McpProfileConfigPatcher::profileText(Profile profile)
{
    return profile == Profile::Full ? QStringLiteral("full") : QStringLiteral("personal");
}

McpProfileConfigPatcher::Profile McpProfileConfigPatcher::readCurrent(const QString &path)
{
    const auto text = readUtf8File(path);
    if (!text)
        return Profile::Personal;
    for (const toml::TableEntry &entry : toml::tableEntries(*text, mcpHeader)) {
        if (entry.key == profileKey)
            return tomlValueText(entry.value).toLower() == QLatin1String("full") ? Profile::Full : Profile::Personal;
    }
    return Profile::Personal;
}

PatchedText McpProfileConfigPatcher::patch(const QString &text, Profile profile)
{
    // These options differ from the [server] host edit, which sets bareKeyLineCounts to true.
    return toml::setTableKey(text, mcpHeader, profileKey, TomlValue(profileText(profile)).toToml(),
                             {.bareKeyLineCounts = false, .appendedTableEndsWithLineBreak = false});
}

SaveResult McpProfileConfigPatcher::write(Profile profile, const QString &path)
{
    return patchConfigFile(path, [&](const QString &text) { return patch(text, profile); });
}

} // namespace olvane::engine
