/*
 * Creates the tray icon with a context menu whose Quit action is forwarded as quitRequested; the
 * icon stays hidden until show().
 */
#include "app/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace olvane::app {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_menu(new QMenu)
    , m_icon(new QSystemTrayIcon(this))
{
    QAction *quit = m_menu->addAction(tr("Quit Olvane"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);

    m_icon->setIcon(QIcon(QStringLiteral(":/olvane/icons/olvane.svg")));
    m_icon->setToolTip(QStringLiteral("Olvane"));
    m_icon->setContextMenu(m_menu);
}

TrayIcon::~TrayIcon()
{
    // The menu has no QObject parent, so it is deleted here.
    delete m_menu;
}

void TrayIcon::show()
{
    m_icon->show();
}

} // namespace olvane::app
