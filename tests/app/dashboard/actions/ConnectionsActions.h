#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "connectors/HooksLocalInstaller.h"
#include "connectors/McpLocalInstaller.h"
#include "engine/PreferenceFlags.h"
#include "pages/connections/ClientSetupCard.h"
#include "pages/connections/ConnectionsView.h"
#include "pages/connections/HooksSetupCard.h"
#include "pages/connections/TunnelRig.h"
#include "pages/connections/TunnelViews.h"
#include "ui/Buttons.h"
#include "ui/ZelLabel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The connections page's actions: configuring and removing a client's entry, switching a client's
// hooks off and the web access tunnel. They send nothing to the engine. Removing and the hooks
// work on the AI clients' files in the test's home; configuring and the tunnel need our helpers,
// so their page is opened on a home of its own with stand-ins for them.
namespace olvane::actiontest {

namespace connectionsrows {

using namespace Qt::Literals::StringLiterals;

inline pages::ConnectionsView *view(QWidget *page)
{
    return qobject_cast<pages::ConnectionsView *>(page);
}

inline QString homeFile(const QString &relative)
{
    return QDir::home().filePath(relative);
}

inline void writeHomeFile(const QString &relative, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(homeFile(relative)).absolutePath());
    QFile file(homeFile(relative));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QJsonObject jsonFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

inline QJsonObject homeJson(const QString &relative)
{
    return jsonFile(homeFile(relative));
}

// A home with Cursor in it and our MCP helper and olvane-cli beside the application, and a
// tunnel helper that prints its public address. The plugin export waits for the answer's time:
// actionLatency(), or until the test lets held answers go.
struct HelpersHome {
    test::ConnectorTestEnvironment clients;
    pagetest::TunnelRig tunnel{pagetest::TunnelRig::Helper::printsUrl};

    HelpersHome()
    {
        QDir().mkpath(clients.homePath(u".cursor"_s));
        clients.writeFile(mcpHelper(), "#!/bin/sh\n", true);
        const QString gate = clients.root() + u"/answered"_s;
        const QByteArray wait = "#!/bin/sh\ni=0\nwhile [ ! -e '" + QFile::encodeName(gate) + "' ] && [ $i -lt "
            + QByteArray::number(actionLatency().count() / 50) + " ]; do sleep 0.05; i=$((i+1)); done\n";
        clients.writeFile(connectors::HooksLocalInstaller(clients.env).cliBinaryPath(),
                          pagetest::ConnectionsRig::exportingCli().replace("#!/bin/sh\n", wait), true);
        ActionAnswers::shared().onRelease([gate] { test::ConnectorTestEnvironment::writeFile(gate, {}); });
    }
    QString mcpHelper() const { return connectors::McpLocalInstaller(clients.env).mcpBinaryPath(); }
    pages::ConnectionsSetup setup() const
    {
        pages::ConnectionsSetup setup;
        setup.clients = clients.env;
        setup.pluginTempDir = clients.root();
        setup.tunnel = tunnel.tunnel.get();
        return setup;
    }
};

// A fresh home for each case, the last one's tunnel stopped first.
inline auto freshHelpersHome(const std::shared_ptr<std::unique_ptr<HelpersHome>> &home)
{
    return [home] {
        home->reset();
        *home = std::make_unique<HelpersHome>();
        engine::writeFlag(pages::tunnelEnabledPreference, false);
    };
}

inline auto openOn(const std::shared_ptr<std::unique_ptr<HelpersHome>> &home)
{
    return [home](pagetest::PageRig &rig, QWidget *parent) -> QWidget * {
        return new pages::ConnectionsView(rig.env(), (*home)->setup(), parent);
    };
}

inline const model::McpSetupClientStatus *client(QWidget *page, const QString &appId)
{
    for (const model::McpSetupClientStatus &candidate : view(page)->state()->clients())
        if (candidate.appId == appId)
            return &candidate;
    return nullptr;
}

} // namespace connectionsrows

inline QList<ActionCase> connectionsActions()
{
    using namespace Qt::Literals::StringLiterals;
    using namespace connectionsrows;

    const QString claudeCodeServers = u".claude/mcp_servers.json"_s;
    const QString claudeCodeSettings = u".claude/settings.json"_s;
    QList<ActionCase> cases;

    // Cursor's entry is written at once; its plugin package comes from a child process that
    // outlives the page. A page opened meanwhile shows the card busy.
    const auto home = std::make_shared<std::unique_ptr<HelpersHome>>();
    cases.append({
        .name = u"Connections: configure a client"_s,
        .page = app::NavItem::connections,
        .prepare = freshHelpersHome(home),
        .start = [](QWidget *page, pagetest::PageRig &) { view(page)->clientCard(u"cursor"_s)->configureButton()->click(); },
        .shown =
            [home](QWidget *page, pagetest::PageRig &) {
                const test::ConnectorTestEnvironment &clients = (*home)->clients;
                const QJsonObject entry =
                    jsonFile(clients.homePath(u".cursor/mcp.json"_s)).value(u"mcpServers"_s).toObject().value(u"Olvane"_s).toObject();
                const model::McpSetupClientStatus *cursor = client(page, u"cursor"_s);
                return entry.value(u"command"_s).toString() == (*home)->mcpHelper()
                    && QFile::exists(clients.homePath(u".cursor/plugins/local/olvane/plugin.json"_s)) && cursor
                    && cursor->configStatus == u"configuredcorrectly"_s;
            },
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                return view(page)->state()->isChanging(u"cursor"_s) && !view(page)->clientCard(u"cursor"_s)->removeButton()->isEnabled();
            },
        .open = openOn(home),
    });

    // Turning the tunnel on ends at once; the helper it starts prints the public address later.
    cases.append({
        .name = u"Connections: turn the tunnel on"_s,
        .page = app::NavItem::connections,
        .prepare = freshHelpersHome(home),
        .start = [](QWidget *page, pagetest::PageRig &) { view(page)->tunnelBanner()->controlButton()->click(); },
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const pages::TunnelStatusBanner *banner = view(page)->tunnelBanner();
                return banner->title()->text() == u"Web access tunnel — active"_s
                    && banner->shownUrl() == pagetest::TunnelRig::url + u"/mcp"_s && banner->controlButton()->text() == u"Turn off"_s
                    && engine::readFlag(pages::tunnelEnabledPreference);
            },
        .endsAtOnce = true,
        .open = openOn(home),
    });

    cases.append({
        .name = u"Connections: remove a client"_s,
        .page = app::NavItem::connections,
        .prepare =
            [claudeCodeServers] {
                writeHomeFile(claudeCodeServers,
                              R"({"mcpServers":{"other":{"command":"other-mcp"},"Olvane":{"command":"/opt/olvane/olvane-mcp"}}})");
            },
        .routes = {},
        .start = [](QWidget *page, pagetest::PageRig &) { view(page)->state()->uninstall(u"claude-code"_s); },
        .requests = {},
        .shown =
            [claudeCodeServers](QWidget *page, pagetest::PageRig &) {
                const QJsonObject servers = homeJson(claudeCodeServers).value(u"mcpServers"_s).toObject();
                const model::McpSetupClientStatus *claudeCode = client(page, u"claude-code"_s);
                return servers.keys() == QStringList{u"other"_s} && claudeCode && !claudeCode->alreadyConfigured;
            },
        .pickAnotherRow = {},
        .endsAtOnce = true,
    });

    cases.append({
        .name = u"Connections: switch a client's hooks off"_s,
        .page = app::NavItem::connections,
        .prepare =
            [claudeCodeSettings] {
                writeHomeFile(claudeCodeSettings,
                              R"({"theme":"dark","hooks":{"SessionStart":[{"hooks":[{"type":"command",)"
                              R"("command":"/opt/olvane/olvane-cli hook session-start --client claude-code"}]}]}})");
            },
        .routes = {},
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                for (pages::HooksSetupCard *card : view(page)->hookCards())
                    if (card->state()->client() == connectors::HookClient::ClaudeCode)
                        card->state()->uninstall();
            },
        .requests = {},
        .shown =
            [claudeCodeSettings](QWidget *page, pagetest::PageRig &) {
                const QJsonObject settings = homeJson(claudeCodeSettings);
                const auto cards = view(page)->hookCards();
                return settings == QJsonObject{{u"theme"_s, u"dark"_s}}
                && cards.first()->state()->detection().status == connectors::HookStatus::NotInstalled;
            },
        .pickAnotherRow = {},
        .endsAtOnce = true,
    });
    return cases;
}

} // namespace olvane::actiontest
