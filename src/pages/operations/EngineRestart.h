#pragma once

#include "pages/environment/PageEnvironment.h"

namespace olvane::pages {

// "Restart now" after a configuration save: asks the engine control for a restart as an action of
// the application's. It returns at once; what follows shows in the engine's answers. False when
// there is no action context.
bool restartEngine(const PageEnvironment &environment, QObject *shownBy);

} // namespace olvane::pages
