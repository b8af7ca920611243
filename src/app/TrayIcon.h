#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace olvane::app {

// The status icon in the system tray with its menu.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void show();
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void quitRequested();

private:
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace olvane::app
