#pragma once

class QWidget;

namespace olvane::ui {

// Whether the widget's window is minimised. Its widgets may still say they are visible then (the
// dashboard hides its content itself, not every platform does).
bool windowMinimised(const QWidget *widget);

// Whether the widget is on screen: shown, in a window that is shown and not minimised. Whether it
// is scrolled into view or covered by another window is not asked.
bool isOnScreen(const QWidget *widget);

} // namespace olvane::ui
