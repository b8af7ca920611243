/*
 * Holds the connections page's data and runs its client changes. load first detects local clients
 * from files and emits changed. It then awaits engine requests for sessions, recent tool calls and
 * weekly usage, and emits again. install and uninstall run installer work as application actions
 * keyed per client, so isChanging and actionEnded see the same key from any page. m_startedHere
 * tells this page's own actions apart from ones another page started. Outcomes reach the view
 * through the banner text, which clears itself after bannerLifetime, and the alert text, which
 * stays until dismissAlert.
 */
#include "pages/connections/ConnectionsState.h"

#include "api/ApiClient.h"
#include "api/LibraryApi.h"
#include "api/ServicesApi.h"
#include "connectors/McpLocalInstaller.h"
#include "connectors/PluginLocalInstaller.h"
#include "engine/EngineHome.h"
#include "engine/Sentences.h"
#include "engine/ServerManager.h"
#include "engine/TunnelManager.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

engine::TunnelManager *ConnectionsSetup::tunnelManager() const
{
    // An explicitly set tunnel that still exists wins. Otherwise the shared supervisor is used.
    return tunnel ? tunnel.data() : engine::TunnelManager::shared();
}

const QList<ConnectorEntry> &moreConnectorEntries()
{
    // Built once. wired marks the clients whose configuration this app writes itself.
    static const QList<ConnectorEntry> entries{
        {u"claude-desktop"_s, u"Claude Desktop"_s, true}, {u"codex"_s, u"ChatGPT (Codex CLI)"_s, true},
        {u"claude-code"_s, u"Claude Code"_s, true},       {u"cursor"_s, u"Cursor"_s, true},
        {u"hermes"_s, u"Hermes"_s, true},                 {u"opencode"_s, u"OpenCode"_s, true},
        {u"raycast"_s, u"Raycast"_s, true},               {u"windsurf"_s, u"Windsurf"_s, true},
        {u"vscode"_s, u"VS Code + Continue"_s, false},    {u"copilot"_s, u"GitHub Copilot"_s, false},
        {u"openclaw"_s, u"OpenClaw"_s, false},
    };
    return entries;
}

QString mcpSnippet(const QString &baseUrl, const QString &token)
{
    // An empty token is shown as a placeholder, so the JSON still carries a complete bearer line.
    const QString shownToken = token.isEmpty() ? u"<your-admin-token>"_s : token;
    return QStringList{
        u"{"_s,
        u"  \"mcpServers\": {"_s,
        u"    \"olvane\": {"_s,
        u"      \"url\": \""_s + baseUrl + u"/mcp\","_s,
        u"      \"headers\": {"_s,
        u"        \"Authorization\": \"Bearer "_s + shownToken + u"\""_s,
        u"      }"_s,
        u"    }"_s,
        u"  }"_s,
        u"}"_s,
    }
        .join(u'\n');
}

// Example: appId "claude-code" gives the key "claudecode", and a row named "Claude Code"
// normalises to the same. A row named "Claude" also matches, because the key contains it, so the
// first matching row in list order wins. Only dashes are stripped from the appId, while row names
// also lose spaces.
std::optional<model::McpClientUsage> usageFor(const model::McpSetupClientStatus &client,
                                              const QList<model::McpClientUsage> &usage)
{
    const QString key = QString(client.appId).remove(u'-').toLower();
    // An empty key would be contained in every name, so an empty appId matches nothing.
    if (key.isEmpty())
        return std::nullopt;
    for (const model::McpClientUsage &row : usage) {
        const QString name = QString(row.clientName).remove(u'-').remove(u' ').toLower();
        // Every key contains the empty name: such a row belongs to no client.
        if (name.isEmpty())
            continue;
        if (name == key || name.contains(key) || key.contains(name))
            return row;
    }
    return std::nullopt;
}

namespace {

// Every client action key starts with this prefix. The constructor follows all keys under it.
const QString clientActionPrefix = u"connections/client/"_s;

// One change at a time per client: its entry and its plugin are written and removed together.
QString clientAction(const QString &appId)
{
    return clientActionPrefix + appId;
}

// GitHub Copilot keeps its MCP servers inside the editor, so it is listed but never detected.
model::McpSetupClientStatus copilotPlaceholder()
{
    return {u"copilot"_s, u"GitHub Copilot"_s, false, false, u"(configured inside your editor's own MCP settings)"_s,
            u"notinstalled"_s};
}

// A list request that failed for any reason shows as an empty list.
template<typename Result>
auto listOrEmpty(const Result &result)
{
    // A failed result becomes a default-constructed, empty list.
    return result.valueOr({});
}

} // namespace

ConnectionsState::ConnectionsState(const PageEnvironment &environment, ConnectionsSetup setup, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_setup(std::move(setup))
{
    // Follows every action whose key begins with the client prefix, including actions started on
    // another page.
    followActions(clientActionPrefix);
}

QString ConnectionsState::serverConfigPath() const
{
    // A running engine's own config path is preferred. Without one, the path is derived from the
    // client environment's home, so detection and install still work while the engine is stopped.
    if (api::ApiClient *client = environment().api; client && client->serverManager())
        return client->serverManager()->configPath();
    return engine::EngineHome(m_setup.clients.home).configPath();
}

QString ConnectionsState::baseUrl() const
{
    // Without an API client both the URL and the token (below) are empty, and the snippets fall
    // back to placeholders.
    return environment().api ? environment().api->baseUrl() : QString();
}

QString ConnectionsState::adminToken() const
{
    return environment().api ? environment().api->adminToken() : QString();
}

std::optional<model::McpClientUsage> ConnectionsState::usage(const model::McpSetupClientStatus &client) const
{
    // Matched against the last loaded tool usage, which is empty until load has finished.
    return usageFor(client, m_toolUsage);
}

void ConnectionsState::setExpandedActivity(bool expanded)
{
    // Setting the same value again emits nothing, which avoids a redundant refresh.
    if (expanded == m_expandedActivity)
        return;
    m_expandedActivity = expanded;
    Q_EMIT changed();
}

void ConnectionsState::dismissAlert()
{
    m_alertError.reset();
    Q_EMIT changed();
}

void ConnectionsState::clearSetupGuideRequest()
{
    // Emits nothing: the view calls this from inside refresh, right before it opens the guide.
    m_setupGuideRequested = false;
}

void ConnectionsState::detectClients()
{
    // Replaces the whole list. Copilot is appended after every detection, so the list is never
    // empty once detection has run.
    m_clients = connectors::McpLocalInstaller(m_setup.clients).detect(serverConfigPath());
    m_clients.append(copilotPlaceholder());
}

QCoro::Task<> ConnectionsState::load()
{
    // The state can be destroyed while a request is awaited. The guarded pointer is checked after
    // the awaits, before any member is touched.
    QPointer<ConnectionsState> self(this);
    // Detection only reads local files: the cards show even when the engine is stopped.
    detectClients();
    Q_EMIT changed();

    const api::RequestContext requests = this->requests();
    // All three requests are started before the first await, so they run together; they are then
    // awaited in order.
    auto sessions = api::ServicesApi(requests).connections(100, true);
    auto calls = api::ServicesApi(requests).connectionActivity(30);
    auto usage = api::LibraryApi(requests).mcpToolUsage(7);
    const auto sessionsResult = co_await sessions;
    const auto callsResult = co_await calls;
    const auto usageResult = co_await usage;
    if (!self)
        co_return;
    m_connections = listOrEmpty(sessionsResult);
    m_activity = listOrEmpty(callsResult);
    // A failed usage request leaves no usage rows, so every card hides its recall line.
    m_toolUsage = usageResult ? usageResult->clients : QList<model::McpClientUsage>();
    Q_EMIT changed();
}

QCoro::Task<> ConnectionsState::reloadSessionsAndActivity()
{
    // Like load, but without detection or usage. install uses it to pick up the new client's
    // sessions.
    QPointer<ConnectionsState> self(this);
    const api::RequestContext requests = this->requests();
    auto sessions = api::ServicesApi(requests).connections(100, true);
    auto calls = api::ServicesApi(requests).connectionActivity(30);
    const auto sessionsResult = co_await sessions;
    const auto callsResult = co_await calls;
    if (!self)
        co_return;
    m_connections = listOrEmpty(sessionsResult);
    m_activity = listOrEmpty(callsResult);
    Q_EMIT changed();
}

bool ConnectionsState::isChanging(const QString &appId) const
{
    // Checks the application-wide action for this client, whichever page started it.
    return isActionRunning(clientAction(appId));
}

QString ConnectionsState::clientName(const QString &appId) const
{
    // Uses the name from the last detection. An unknown appId is returned as its own name.
    for (const auto &client : m_clients) {
        if (client.appId == appId)
            return client.name;
    }
    return appId;
}

QCoro::Task<bool> ConnectionsState::change(const QString &appId, const ActionContext::Work &work)
{
    const QPointer<ConnectionsState> self(this);
    const QString key = clientAction(appId);
    // Marking the key before the action runs lets actionEnded recognise this page's own action and
    // skip re-detection for it.
    m_startedHere.insert(key);
    const std::optional<ActionOutcome> outcome = co_await performAction(key, work);
    if (!self)
        co_return false;
    // An empty outcome counts as refused, and the mark is removed here. The result is true only
    // for an outcome that did not fail.
    if (!outcome)
        m_startedHere.remove(key);
    co_return outcome && !outcome->failed;
}

QCoro::Task<> ConnectionsState::install(QString appId)
{
    const QPointer<ConnectionsState> self(this);
    // Setup values and the config path are copied now. The work captures them by value and reaches
    // the state only through the guarded self.
    const connectors::ClientEnvironment clients = m_setup.clients;
    const QString pluginTempDir = m_setup.pluginTempDir;
    const QString configPath = serverConfigPath();
    const QString failed = u"Could not configure "_s + clientName(appId) + u": "_s;
    const ActionContext::Work work = [self, clients, pluginTempDir, configPath, appId, failed]() -> QCoro::Task<ActionOutcome> {
        std::optional<connectors::ConfigFileEdit> entry;
        // The installer writes the client's entry and returns a handle in entry that can undo it.
        // An error here means nothing else was tried.
        if (const auto error = connectors::McpLocalInstaller(clients).install(appId, configPath, &entry)) {
            if (self)
                self->showAlert(error->description());
            co_return ActionOutcome::failure(failed + error->description());
        }
        // The plugin export is a child process: awaited, so the window keeps painting meanwhile.
        const connectors::PluginLocalInstaller plugins(clients, pluginTempDir);
        const auto pluginError = co_await plugins.install(appId, configPath);
        if (!pluginError)
            co_return ActionOutcome::success();
        // The install failed as a whole: the entry goes too, so the client's card stays as it was.
        const std::optional<QString> kept = entry ? entry->takeBack() : std::nullopt;
        const QString stays = kept ? u"The Olvane entry stays in "_s + entry->path + u": "_s + engine::closedSentence(*kept) : QString();
        const QString message = engine::joinSentences(pluginError->description(), stays);
        if (self) {
            if (kept)
                self->detectClients();
            self->showAlert(message);
        }
        co_return ActionOutcome::failure(failed + message);
    };
    // The banner, re-detection and reload follow only a change that worked and a state that still
    // exists.
    const bool configured = co_await change(appId, work);
    if (!self || !configured)
        co_return;
    detectClients();
    Q_EMIT changed();
    co_await reloadSessionsAndActivity();
    if (!self)
        co_return;

    const QString name = clientName(appId);
    // Raises the guide request, which the view consumes on the refresh that showBanner's changed
    // signal triggers.
    if (appId == u"claude-desktop"_s)
        m_setupGuideRequested = true;
    showBanner(name + u" configured — quit and reopen "_s + name
               + u" completely (Ctrl+Q, not just the window). MCP tools only load at startup; until then it will look like the connection doesn't work."_s);
}

QCoro::Task<> ConnectionsState::uninstall(QString appId)
{
    const QPointer<ConnectionsState> self(this);
    const connectors::ClientEnvironment clients = m_setup.clients;
    const QString pluginTempDir = m_setup.pluginTempDir;
    const QString failed = u"Could not remove Olvane from "_s + clientName(appId) + u": "_s;
    const ActionContext::Work work = [self, clients, pluginTempDir, appId, failed]() -> QCoro::Task<ActionOutcome> {
        // The entry is removed first and the plugin second. A failure at the first step leaves the
        // client untouched.
        if (const auto error = connectors::McpLocalInstaller(clients).uninstall(appId)) {
            if (self)
                self->showAlert(error->description());
            co_return ActionOutcome::failure(failed + error->description());
        }
        // The entry is gone by now: what is left is the plugin, which the client still loads.
        if (const auto error = connectors::PluginLocalInstaller(clients, pluginTempDir).uninstall(appId)) {
            if (self) {
                self->detectClients();
                self->showAlert(error->description());
            }
            co_return ActionOutcome::failure(failed + error->description());
        }
        co_return ActionOutcome::success();
    };
    const bool removed = co_await change(appId, work);
    if (!self || !removed)
        co_return;
    // No changed signal here: showBanner emits it right after, and that refresh shows the new
    // list.
    detectClients();
    showBanner(u"Removed. Quit and reopen the client to apply the change."_s);
}

void ConnectionsState::actionEnded(const QString &key, const ActionOutcome &)
{
    // A page opened again finds the client's files as the earlier page's change left them.
    if (!m_startedHere.remove(key)) {
        detectClients();
        Q_EMIT changed();
    }
}

void ConnectionsState::showBanner(const QString &message)
{
    m_actionMessage = message;
    // Always true: the banner only reports successes, and failures go to the alert.
    m_actionSuccess = true;
    Q_EMIT changed();
    // Timers are never cancelled: a stale one finds a newer text and leaves it alone.
    const std::optional<QString> posted = m_actionMessage;
    // The scheduler gets this state as context for the delayed clear.
    m_setup.scheduler(bannerLifetime, this, [this, posted] {
        if (m_actionMessage == posted) {
            m_actionMessage.reset();
            Q_EMIT changed();
        }
    });
}

void ConnectionsState::showAlert(const QString &message)
{
    // Stays up until dismissAlert. The view's alert binding reads it on each notify.
    m_alertError = message;
    Q_EMIT changed();
}

} // namespace olvane::pages
