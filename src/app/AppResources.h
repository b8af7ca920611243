#pragma once

namespace olvane::app {

// Registers the application's compiled-in resources (the logo); safe to call more than once.
void initResources();

} // namespace olvane::app
