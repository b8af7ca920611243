#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

} // namespace olvane::pages
