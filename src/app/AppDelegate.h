#pragma once

#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "app/SelectionCapture.h"
#include "engine/ServerManager.h"
#include "engine/TunnelManager.h"
#include "platform/SingleInstance.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace olvane::pages {
class ActionContext;
}

namespace olvane::app {

class DashboardView;
class DashboardWindow;
class MenuBarManager;
class UpdateChecker;

// What start-up may be pointed at instead of the real home, engine, tunnel and client (tests).
struct StartupOptions {
    QString homePath; // parent of the engine's data folder; empty: the user's home
    QString engineBinaryPath; // empty: olvane-server beside our executable
    QUrl engineHealthUrl; // empty: the fixed loopback address
    QUrl trayHealthUrl; // empty: the fixed loopback address
    engine::ServerTimings timings;
    engine::TunnelManager *tunnel = nullptr; // null: the application's one tunnel supervisor
    api::ApiClient *api = nullptr; // null: the application's one client
    api::IngestOutbox *outbox = nullptr; // null: the application's one offline outbox
    QString updateFeed;
    bool registerHotKey = true;
    SelectionCapture::Timings selectionTimings;
};

// The application's spine: prepares and launches the engine, configures the engine client, starts
// the tunnel when enabled, sits in the tray and shows the dashboard. What it creates lives until
// the process ends.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    static inline const QString tunnelEnabledKey = QStringLiteral("zelTunnelEnabled");
    static inline const QString apiUrlKey = api::ApiClient::baseUrlPreferenceKey;
    static inline const QString adminTokenKey = api::ApiClient::adminTokenPreferenceKey;

    explicit AppDelegate(StartupOptions options = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence. Returns once the window is shown; the data folder's preparation, the
    // engine launch, the client's configuration and the tunnel's health wait go on from the event loop.
    void start();
    // Quitting: the tunnel helper, then the engine, each awaited only for a bounded time.
    void shutdown();
    // A second launch, or the desktop asking to reopen: bring the dashboard back.
    void reopen();
    void handleInstanceRequest(const platform::InstanceRequest &request);

    engine::ServerManager *serverManager() const { return m_serverManager; }
    api::ApiClient *api() const { return m_api; }
    engine::TunnelManager *tunnel() const { return m_tunnel; }
    MenuBarManager *menuBar() const { return m_menuBar; }
    DashboardWindow *dashboard() const { return m_dashboard; }
    UpdateChecker *updater() const { return m_updater; }
    SelectionCapture *selectionCapture() const { return m_selectionCapture; }
    // Where the pages' actions run: it lives as long as the application, not a page or window.
    pages::ActionContext *actions() const { return m_actions; }
    // Known once configured() was emitted.
    bool isFirstRun() const { return m_firstRun; }

Q_SIGNALS:
    // The data folder is prepared and the client holds the supervisor, base URL, admin token and settings.
    void configured();
    // The tunnel's start-up decision was taken after the health wait.
    void tunnelDecided(bool started);
    void quitRequested();

private:
    QCoro::Task<> prepareAndConfigure();
    void configureClient();
    // Hands the supervisor the token the client sends the engine it launched, to compare with
    // config.toml's key.
    void checkClientAdminToken();
    QCoro::Task<> startTunnelWhenHealthy();
    void showAbout();

    StartupOptions m_options;
    QPointer<api::ApiClient> m_api;
    QPointer<api::IngestOutbox> m_outbox;
    QPointer<engine::TunnelManager> m_tunnel;
    engine::ServerManager *m_serverManager = nullptr;
    DashboardWindow *m_dashboard = nullptr;
    QPointer<DashboardView> m_dashboardView;
    MenuBarManager *m_menuBar = nullptr;
    UpdateChecker *m_updater = nullptr;
    SelectionCapture *m_selectionCapture = nullptr;
    pages::ActionContext *m_actions = nullptr;
    bool m_firstRun = false;
    bool m_clientConfigured = false;
    bool m_started = false;
    bool m_shutDown = false;
};

} // namespace olvane::app
