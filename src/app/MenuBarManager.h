#pragma once

#include "app/HealthStatus.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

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
namespace olvane::pages {
class ActionContext;
}
namespace olvane::platform {
class DesktopNotifications;
class GlobalHotKey;
} // namespace olvane::platform

namespace olvane::app {

class DashboardWindow;
class HealthPoller;
class QuickCaptureWindowController;
class UpdateChecker;

// The tray icon and its menu: the engine's status line, quick capture, the dashboard's pages,
// engine control, the log, updates and Quit. It owns the health poll, the quick-capture panel's
// controller and the global hot key, and tells the user what the application's actions could not
// show anywhere else. The menu is built once; every reading updates its actions in place, so a
// menu the user holds open stays open.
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

    // What a notice tells: something that went well, or something that did not.
    enum class Notice { information, warning };
    Q_ENUM(Notice)

    struct Dependencies {
        engine::ServerManager *serverManager = nullptr;
        api::ApiClient *api = nullptr;
        DashboardWindow *dashboard = nullptr;
        UpdateChecker *updater = nullptr;
        // Where quick capture saves; its notifications, and those of every other action, go out here.
        pages::ActionContext *actions = nullptr;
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
    // A notice from the tray (a failed capture of the selection, for one); without a tray that
    // shows messages it goes to the desktop's notification service, and to the log when that
    // cannot take it either.
    void notify(const QString &title, const QString &message, Notice kind = Notice::warning);

Q_SIGNALS:
    // The user chose Quit; the engine has already been asked to stop.
    void quitRequested();
    void notified(const QString &title, const QString &message, olvane::app::MenuBarManager::Notice kind);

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
    // What the check of the engine's configuration found that the user must fix, each problem
    // once each time it turns up.
    void reportConfigurationProblems();
    // Tells the user why the engine cannot be launched; false when nothing stands in the way.
    bool reportLaunchProblem();
    void checkForUpdates();
    void quit();
    QCoro::Task<> notifyDesktop(QString title, QString message, Notice kind);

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
    platform::DesktopNotifications *m_desktopNotifications = nullptr;
    QHash<QString, QString> m_toldProblems; // by notice title
};

} // namespace olvane::app
