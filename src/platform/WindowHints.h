#pragma once

#include <optional>

class QWindow;

namespace olvane::platform {

// Asks the window manager to show the window on every virtual desktop (EWMH _NET_WM_DESKTOP
// 0xFFFFFFFF, set before the window is mapped). Does nothing outside X11.
void showOnAllDesktops(QWindow *window);

// Whether a compositing manager runs, so translucent window corners show the desktop behind
// them: under X11 the owner of the _NET_WM_CM_S<screen> selection; elsewhere assumed.
bool compositingManagerRunning();
// Tests decide the answer; std::nullopt asks the display again.
void setCompositingForTesting(std::optional<bool> running);

} // namespace olvane::platform
