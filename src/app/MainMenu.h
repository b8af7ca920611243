#pragma once

#include <functional>

class QMenuBar;
class QWidget;

namespace olvane::app {

struct MainMenuActions {
    std::function<void()> about;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The dashboard window's menu bar: Olvane (About, Check for Updates…, Quit), Edit (the standard
// editing commands, sent to the focused text field) and Window.
QMenuBar *buildMainMenu(QWidget *window, const MainMenuActions &actions);

} // namespace olvane::app
