#pragma once

#include "connectors/ClientEnvironment.h"
#include "model/McpRecords.h"
#include "model/McpSetupClientStatus.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <optional>

namespace olvane::engine {
class TunnelManager;
}

namespace olvane::pages {

// Where the connections page finds the AI clients, the plugin export's scratch folder, the tunnel
// and its timers. The application uses the defaults; tests point them at temporary folders.
struct ConnectionsSetup {
    connectors::ClientEnvironment clients = connectors::ClientEnvironment::fromSystem();
    QString pluginTempDir;                    // empty: the system's
    QPointer<engine::TunnelManager> tunnel;   // null: the application's one supervisor
    DelayScheduler scheduler = mainLoopScheduler();
    std::chrono::milliseconds hookPreviewTimeout{5000};

    engine::TunnelManager *tunnelManager() const;
};

// The more-connectors list: every client we know and whether we write its configuration ourselves.
struct ConnectorEntry {
    QString id;
    QString name;
    bool wired = false;
};
const QList<ConnectorEntry> &moreConnectorEntries();

// The manual snippet for any MCP client ("<your-admin-token>" stands in for an empty token).
QString mcpSnippet(const QString &baseUrl, const QString &token);

// The usage row of a client: names compared without dashes, spaces and letter case, either one
// containing the other; the first match wins. A row whose name is nothing but dashes and blanks
// names no client.
std::optional<model::McpClientUsage> usageFor(const model::McpSetupClientStatus &client,
                                              const QList<model::McpClientUsage> &usage);

// The connections page: which AI clients are wired to the engine, writing and removing their
// entries, the engine's live sessions, recent tool calls and each client's weekly usage. Writing
// and removing an entry are actions of the application: they finish whatever the user does next,
// and a page opened again shows the client's card busy until they end.
class ConnectionsState : public PageState
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds bannerLifetime{12000};

    ConnectionsState(const PageEnvironment &environment, ConnectionsSetup setup, QObject *parent = nullptr);

    const ConnectionsSetup &setup() const { return m_setup; }
    QString serverConfigPath() const;
    QString baseUrl() const;
    QString adminToken() const;

    const QList<model::McpSetupClientStatus> &clients() const { return m_clients; }
    const QList<model::McpClientUsage> &toolUsage() const { return m_toolUsage; }
    const QList<model::McpConnection> &connections() const { return m_connections; }
    const QList<model::McpToolCallActivity> &activity() const { return m_activity; }
    std::optional<model::McpClientUsage> usage(const model::McpSetupClientStatus &client) const;

    bool expandedActivity() const { return m_expandedActivity; }
    void setExpandedActivity(bool expanded);

    // The banner over the page after a configuration change; it always reports a success.
    const std::optional<QString> &actionMessage() const { return m_actionMessage; }
    bool actionSuccess() const { return m_actionSuccess; }

    // The installer's sentence while its alert is up.
    const std::optional<QString> &alertError() const { return m_alertError; }
    void dismissAlert();

    // Asks the page to show the Claude Desktop guide (after configuring it).
    bool setupGuideRequested() const { return m_setupGuideRequested; }
    void clearSetupGuideRequest();

    QCoro::Task<> install(QString appId);
    QCoro::Task<> uninstall(QString appId);
    // An entry of that client is being written or removed, whichever page started it.
    bool isChanging(const QString &appId) const;

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    void detectClients();
    QCoro::Task<> reloadSessionsAndActivity();
    void showBanner(const QString &message);
    void showAlert(const QString &message);
    QString clientName(const QString &appId) const;
    // Runs a change of a client's entry; answers whether it worked (false also when refused).
    QCoro::Task<bool> change(const QString &appId, const ActionContext::Work &work);

    ConnectionsSetup m_setup;
    QList<model::McpSetupClientStatus> m_clients;
    QList<model::McpClientUsage> m_toolUsage;
    QList<model::McpConnection> m_connections;
    QList<model::McpToolCallActivity> m_activity;
    bool m_expandedActivity = false;
    std::optional<QString> m_actionMessage;
    bool m_actionSuccess = false;
    std::optional<QString> m_alertError;
    bool m_setupGuideRequested = false;
    QSet<QString> m_startedHere; // the actions this page started that run
};

} // namespace olvane::pages
