/*
 * Resolves the default config path through a freshly built EngineHome on each call.
 */
#include "engine/config/ConfigPatcher.h"

#include "engine/EngineHome.h"

namespace olvane::engine {

QString ConfigPatcher::configPath()
{
    return EngineHome().configPath();
}

} // namespace olvane::engine
