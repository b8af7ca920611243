/*
 * Asks whether a widget's top-level window is minimised, and whether the widget shows outside a
 * minimised window.
 */
#include "ui/OnScreen.h"

#include <QWidget>

namespace olvane::ui {

bool windowMinimised(const QWidget *widget)
{
    return widget->window()->windowState().testFlag(Qt::WindowMinimized);
}

bool isOnScreen(const QWidget *widget)
{
    return widget->isVisible() && !windowMinimised(widget);
}

} // namespace olvane::ui
