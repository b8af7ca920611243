#include "app/AppDelegate.h"

#include "api/ApiClient.h"
#include "app/DashboardWindow.h"
#include "app/MainMenu.h"
#include "app/MenuBarManager.h"
#include "app/OutboxRedelivery.h"
#include "app/QuickCapturePanel.h"
#include "app/SelectionCapture.h"
#include "app/UpdateChecker.h"
#include "app/dashboard/DashboardView.h"
#include "engine/EngineHome.h"
#include "engine/KeychainStore.h"
#include "engine/Trim.h"
#include "engine/TunnelManager.h"
#include "pages/environment/ActionContext.h"
#include "ui/ScrollBarStyle.h"
#include "ui/UiResources.h"
#include "ui/ZelFonts.h"

#include <QApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace olvane::app {

namespace {
bool tunnelEnabled()
{
    return QSettings().value(AppDelegate::tunnelEnabledKey, false).toBool();
}

// A client pointed at another machine sends that engine's token, not this one's.
engine::ClientToken clientToken(const QString &baseUrl, const QString &token)
{
    const QString host = QUrl(baseUrl).host();
    const bool local = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
    return local ? engine::ClientToken{true, token} : engine::ClientToken{false, {}};
}

// The token the client will send, as stored before it is configured; none when it has none yet.
// Runs on the worker thread that prepares the data folder.
std::optional<engine::ClientToken> storedClientToken()
{
    const QString baseUrl = engine::KeychainStore::getPref(AppDelegate::apiUrlKey).value_or(api::ApiClient::defaultBaseUrlText);
    const QString token =
        engine::trimmed(engine::KeychainStore::getPref(AppDelegate::adminTokenKey).value_or(QString()), engine::Trim::BlanksAndLineBreaks);
    const engine::ClientToken client = clientToken(baseUrl, token);
    if (client.toThisEngine && token.isEmpty())
        return std::nullopt;
    return client;
}
} // namespace

AppDelegate::AppDelegate(StartupOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_api(m_options.api ? m_options.api : api::ApiClient::shared())
    , m_outbox(m_options.outbox ? m_options.outbox : api::IngestOutbox::shared())
{
}

AppDelegate::~AppDelegate()
{
    delete m_dashboard;
}

void AppDelegate::start()
{
    if (m_started)
        return;
    m_started = true;

    ui::initResources();
    ui::ZELFonts::registerBundledFonts();
    ui::ScrollBarStyle::install();

    m_actions = new pages::ActionContext(m_api, this);
    m_updater = new UpdateChecker(m_options.updateFeed, this);
    m_dashboard = new DashboardWindow;
    m_dashboard->setMainMenu(buildMainMenu(m_dashboard, {
                                                            [this] { showAbout(); },
                                                            [this] { m_updater->checkForUpdates(); },
                                                            [this] { Q_EMIT quitRequested(); },
                                                        }));

    m_serverManager = new engine::ServerManager(engine::EngineHome(m_options.homePath), m_options.timings, this);
    if (!m_options.engineBinaryPath.isEmpty())
        m_serverManager->setServerBinaryPath(m_options.engineBinaryPath);
    if (!m_options.engineHealthUrl.isEmpty())
        m_serverManager->setHealthUrl(m_options.engineHealthUrl);
    // The data folder is prepared off the main thread; the client is configured once it is ready,
    // always on a later turn of the event loop, after the rest of start-up.
    prepareAndConfigure();

    MenuBarManager::Dependencies dependencies;
    dependencies.serverManager = m_serverManager;
    dependencies.api = m_api;
    dependencies.dashboard = m_dashboard;
    dependencies.updater = m_updater;
    dependencies.actions = m_actions;
    dependencies.healthUrl = m_options.trayHealthUrl;
    dependencies.registerHotKey = m_options.registerHotKey;
    m_menuBar = new MenuBarManager(dependencies, this);
    connect(m_menuBar, &MenuBarManager::quitRequested, this, &AppDelegate::quitRequested);
    QPointer<MenuBarManager> menuBar = m_menuBar;
    const auto notifyInTray = [menuBar](const QString &title, const QString &message) {
        if (menuBar)
            menuBar->notify(title, message);
    };
    // The dashboard's monitor sleeps while the window is hidden; the tray's poll never does.
    new OutboxRedelivery(m_menuBar->poller(), m_outbox, notifyInTray, this);

    // Not awaited: the launch goes on while the window comes up.
    m_serverManager->startServer();

    m_tunnel = m_options.tunnel ? m_options.tunnel : engine::TunnelManager::shared();
    if (tunnelEnabled())
        startTunnelWhenHealthy();

    m_selectionCapture = new SelectionCapture(
        m_actions, notifyInTray,
        [menuBar](const QString &text) {
            if (menuBar && menuBar->quickCapture())
                menuBar->quickCapture()->keepText(text);
        },
        m_options.selectionTimings, this);
    // A selection handed over at start-up waits for the client's token and base URL.
    if (!m_clientConfigured)
        m_selectionCapture->awaitClientConfiguration();

    m_updater->start();
    // Hidden or minimised, only the tray's health poll keeps watching the engine.
    QPointer<engine::ServerManager> supervisor = m_serverManager;
    connect(m_dashboard, &DashboardWindow::onScreenChanged, this, [supervisor](bool onScreen) {
        if (supervisor)
            supervisor->setStatusChecksPaused(!onScreen);
    });
    m_serverManager->setStatusChecksPaused(true);
    m_dashboardView = DashboardView::createForApplication(
        m_api, m_actions, m_outbox, m_clientConfigured ? DashboardView::Client::configured : DashboardView::Client::awaitingConfiguration);
    m_dashboard->setRootView(m_dashboardView);
    m_dashboard->showDashboard();
}

QCoro::Task<> AppDelegate::prepareAndConfigure()
{
    const QPointer<AppDelegate> self(this);
    const QPointer<engine::ServerManager> server = m_serverManager;
    // The key the client already has is the one a data folder without a key gets.
    const bool firstRun = co_await server->prepareFirstRunInBackground(storedClientToken);
    if (!self || !server)
        co_return;
    m_firstRun = firstRun;
    configureClient();
}

void AppDelegate::configureClient()
{
    if (!m_api)
        return;
    m_api->setServerManager(m_serverManager);
    m_api->setFirstRun(m_firstRun);
    m_api->setBaseUrl(engine::KeychainStore::getPref(apiUrlKey).value_or(api::ApiClient::defaultBaseUrlText));
    if (const auto stored = engine::KeychainStore::getPref(adminTokenKey)) {
        m_api->setAdminToken(*stored);
    } else if (const QString token = m_serverManager->adminToken(); !token.isEmpty()) {
        m_api->setAdminToken(token);
        engine::KeychainStore::setPref(adminTokenKey, token);
    }
    m_api->loadLlmConfig();
    m_api->loadEmbedderConfig();
    // From here on the client's token is known; a change in the settings is compared again.
    checkClientAdminToken();
    connect(m_api, &api::ApiClient::adminTokenChanged, this, &AppDelegate::checkClientAdminToken, Qt::UniqueConnection);
    connect(m_api, &api::ApiClient::baseUrlChanged, this, &AppDelegate::checkClientAdminToken, Qt::UniqueConnection);
    m_clientConfigured = true;
    // The dashboard's first-launch decision reads the token and the first-run flag set above.
    if (m_dashboardView)
        m_dashboardView->state()->clientConfigured();
    if (m_selectionCapture)
        m_selectionCapture->clientConfigured();
    Q_EMIT configured();
}

void AppDelegate::checkClientAdminToken()
{
    if (!m_api || !m_serverManager)
        return;
    m_serverManager->setClientToken(clientToken(m_api->baseUrl(), m_api->adminToken()));
}

QCoro::Task<> AppDelegate::startTunnelWhenHealthy()
{
    QPointer<AppDelegate> self(this);
    QPointer<engine::ServerManager> server = m_serverManager;
    co_await server->waitForServerHealth();
    if (!self || !server)
        co_return;
    // Read again: turning the tunnel off during the wait cancels the start.
    const bool start = tunnelEnabled() && m_tunnel && m_tunnel->binaryAvailable();
    if (start)
        m_tunnel->start();
    Q_EMIT tunnelDecided(start);
}

void AppDelegate::shutdown()
{
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    if (m_tunnel)
        m_tunnel->shutdownNow();
    m_serverManager->shutdownNow();
}

void AppDelegate::reopen()
{
    if (m_dashboard)
        m_dashboard->showDashboard();
}

void AppDelegate::handleInstanceRequest(const platform::InstanceRequest &request)
{
    switch (request.action) {
    case platform::InstanceRequest::Action::ShowDashboard:
        reopen();
        break;
    case platform::InstanceRequest::Action::CaptureText:
        if (m_selectionCapture)
            m_selectionCapture->capture(request.text);
        break;
    }
}

void AppDelegate::showAbout()
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, tr("About Olvane"),
                                tr("Olvane %1\nA desktop companion for the Olvane memory engine.")
                                    .arg(QCoreApplication::applicationVersion()),
                                QMessageBox::Ok, m_dashboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(QIcon(QStringLiteral(":/olvane/icons/olvane.svg")).pixmap(64, 64));
    box->open();
}

} // namespace olvane::app
