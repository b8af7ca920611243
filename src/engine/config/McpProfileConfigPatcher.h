#pragma once

#include "engine/config/ConfigPatcher.h"

namespace olvane::engine {

// tool_profile in [mcp]: the everyday memory tools, or those and the audit, graph and lifecycle tools.
class McpProfileConfigPatcher : public ConfigPatcher
{
public:
    enum class Profile { Personal, Full };

    // "personal" or "full", as written in the file.
    static QString profileText(Profile profile);

    // Never fails: Full only when the first tool_profile of [mcp] reads "full" in any letter case.
    static Profile readCurrent(const QString &path = configPath());
    static SaveResult write(Profile profile, const QString &path = configPath());
    static PatchedText patch(const QString &text, Profile profile);
};

} // namespace olvane::engine
