/*
 * Builds the dashboard window's menu bar. The application items call the matching MainMenuActions
 * function when one is set. The Edit items invoke a slot by name on whichever widget has the focus
 * when they fire. The Window items act on the given window, or on every visible top-level window.
 */
#include "app/MainMenu.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>

namespace olvane::app {

namespace {

// Sends an editing command to the widget with the keyboard focus when it offers it.
void sendToFocus(const char *slot)
{
    // Invoking by name calls nothing and returns false when the focused widget has no method of
    // that name, and nothing happens at all when no widget has the focus.
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

void addEditAction(QMenu *menu, const QString &title, const char *slot, const QKeySequence &keys)
{
    QAction *action = menu->addAction(title, [slot] { sendToFocus(slot); });
    action->setShortcut(keys);
    // Text fields handle their own keys; the shortcut serves only where none has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

QMenuBar *buildMainMenu(QWidget *window, const MainMenuActions &actions)
{
    auto *bar = new QMenuBar(window);

    QMenu *app = bar->addMenu(QStringLiteral("Olvane"));
    // Each function is copied into its lambda, so an empty one makes the item do nothing. The
    // window is the connection's context, so the connection ends when the window is destroyed.
    app->addAction(QObject::tr("About Olvane"), window, [f = actions.about] { if (f) f(); });
    app->addSeparator();
    app->addAction(QObject::tr("Check for Updates…"), window, [f = actions.checkForUpdates] { if (f) f(); });
    app->addSeparator();
    QAction *quit = app->addAction(QObject::tr("Quit Olvane"), window, [f = actions.quit] { if (f) f(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *edit = bar->addMenu(QObject::tr("Edit"));
    addEditAction(edit, QObject::tr("Undo"), "undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    addEditAction(edit, QObject::tr("Redo"), "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    addEditAction(edit, QObject::tr("Cut"), "cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    addEditAction(edit, QObject::tr("Copy"), "copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    addEditAction(edit, QObject::tr("Paste"), "paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    addEditAction(edit, QObject::tr("Select All"), "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu *windows = bar->addMenu(QObject::tr("Window"));
    QAction *minimize = windows->addAction(QObject::tr("Minimize"), window, [window] { window->showMinimized(); });
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    windows->addAction(QObject::tr("Zoom"), window, [window] {
        // Zoom switches between maximised and normal, depending on the window's current state.
        window->isMaximized() ? window->showNormal() : window->showMaximized();
    });
    windows->addSeparator();
    windows->addAction(QObject::tr("Bring All to Front"), window, [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Only visible windows are raised, because raising a hidden one would not show it
            // anyway.
            if (top->isVisible())
                top->raise();
        }
    });
    return bar;
}

} // namespace olvane::app
