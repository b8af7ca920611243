#pragma once

#include "api/ModelProviders.h"
#include "ui/Zel.h"

#include <QString>

namespace olvane::pages {

// The header's route line: which LLM answers and whether its key is missing. A key of blanks
// counts as present.
QString assistantStatusLine(api::LlmProvider provider, const QString &llmApiKey);
// The dot beside it: green when a reply can reach an LLM, yellow when a key is missing. The
// automatic route is green with the engine's admin token, which its text does not mention.
ui::ZelToken assistantStatusColour(api::LlmProvider provider, const QString &llmApiKey, const QString &adminToken);

} // namespace olvane::pages
