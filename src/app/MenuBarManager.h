#pragma once

#include "app/HealthStatus.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace olvane::api {
class ApiClient;
}
namespace olvane::engine {
class ServerManager;
}
namespace olvane::platform {
class GlobalHotKey;
}

namespace olvane::app {

class DashboardWindow;
class HealthPoller;
class QuickCaptureWindowController;
class UpdateChecker;

// The tray icon and its menu: the engine's status line, quick capture, the dashboard's pages,
// engine control, the log, updates and Quit. It owns the health poll, the quick-capture panel's
// controller and the global hot key. The menu is built once; every reading updates its actions
// in place, so a menu the user holds open stays open.
class MenuBarManager : public QObject
{
    Q_OBJECT
public:
    enum class Item {
        Header,
        Status,
        QuickCapture,
        OpenDashboard,
        Connections,
        Settings,
        RestartServer,
        StartStopServer,
        ShowLogs,
        Configuration,
        CheckForUpdates,
        Quit,
    };

    struct Dependencies {
        engine::ServerManager *serverManager = nullptr;
        api::ApiClient *api = nullptr;
        DashboardWindow *dashboard = nullptr;
        UpdateChecker *updater = nullptr;
        QUrl healthUrl;
        bool registerHotKey = true;
    };

    explicit MenuBarManager(const Dependencies &dependencies, QObject *parent = nullptr);
    ~MenuBarManager() override;

    QMenu *menu() const { return m_menu; }
    QAction *action(Item item) const { return m_actions.value(item); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    HealthInfo healthInfo() const { return m_healthInfo; }
    QuickCaptureWindowController *quickCapture() const { return m_quickCapture; }
    HealthPoller *poller() const { return m_poller; }
    platform::GlobalHotKey *hotKey() const { return m_hotKey; }

    void setHealthInfo(const HealthInfo &info);
    // A reading of the health poll, read against the supervisor's engine process.
    void applyPoll(const HealthInfo &polled);
    // A notice from the tray (a failed capture of the selection, for one).
    void notify(const QString &title, const QString &message);

Q_SIGNALS:
    // The user chose Quit; the engine has already been asked to stop.
    void quitRequested();
    void notified(const QString &title, const QString &message);

private:
    void buildMenu();
    void refresh();
    QAction *add(Item item, const QString &title, void (MenuBarManager::*slot)());
    void toggleQuickCapture();
    void openDashboard();
    void openPage(const QString &page);
    void openConnections();
    void openSettings();
    void restartServer();
    void startOrStopServer();
    void showLogs();
    // What preparing the data folder found that the user must fix.
    void reportPreparationProblems();
    // Tells the user why the engine cannot be launched; false when nothing stands in the way.
    bool reportLaunchProblem();
    void checkForUpdates();
    void quit();

    QPointer<engine::ServerManager> m_serverManager;
    QPointer<api::ApiClient> m_api;
    QPointer<DashboardWindow> m_dashboard;
    QPointer<UpdateChecker> m_updater;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMap<Item, QAction *> m_actions;
    HealthInfo m_healthInfo;
    QPointer<QWidget> m_statusLine;
    HealthPoller *m_poller = nullptr;
    QuickCaptureWindowController *m_quickCapture = nullptr;
    platform::GlobalHotKey *m_hotKey = nullptr;
};

} // namespace olvane::app
