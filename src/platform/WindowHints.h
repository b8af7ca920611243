#pragma once

class QWindow;

namespace olvane::platform {

// Asks the window manager to show the window on every virtual desktop (EWMH _NET_WM_DESKTOP
// 0xFFFFFFFF, set before the window is mapped). Does nothing outside X11.
void showOnAllDesktops(QWindow *window);

} // namespace olvane::platform
