#pragma once

namespace olvane::ui {

// Registers the design system's compiled-in resources (symbols, fonts, glyph images) and the
// accessibility factory of its controls.
// Safe to call more than once; the application and the tests call it before drawing.
void initResources();

} // namespace olvane::ui
