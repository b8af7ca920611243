#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/connections/ConnectionsView.h"
#include "pages/connections/HooksSetupCard.h"
#include "ui/Modal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

// The connections page's actions on the AI clients' files in the home folder: configuring and
// removing a client's entry and switching a client's hooks off. They send nothing to the engine.
// The tunnel's switch is tested with a tunnel of its own (tests/pages/connections/tst_tunnel):
// the page here finds no tunnel helper, so it offers no switch. Configuring finds no MCP helper
// either (it would sit beside the test's executable), so it fails at once and says why; a
// configuring that outlives its page is tested in tests/pages/connections.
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

inline QJsonObject homeJson(const QString &relative)
{
    QFile file(homeFile(relative));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Whether an alert panel is up whose text begins with reason.
inline bool alertShown(const QString &reason)
{
    for (const ui::ZELModalCenter::Item &item : ui::ZELModalCenter::shared().items()) {
        if (!item.content)
            continue;
        for (const QLabel *label : item.content->findChildren<QLabel *>())
            if (label->text().startsWith(reason))
                return true;
    }
    return false;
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

    cases.append({
        .name = u"Connections: configure a client"_s,
        .page = app::NavItem::connections,
        .prepare =
            [claudeCodeServers] {
                QFile::remove(homeFile(claudeCodeServers));
                QDir().mkpath(homeFile(u".claude"_s));
            },
        .routes = {},
        .start = [](QWidget *page, pagetest::PageRig &) { view(page)->state()->install(u"claude-code"_s); },
        .requests = {},
        .shown =
            [claudeCodeServers](QWidget *, pagetest::PageRig &) {
                // It fails at once, on the page, in an alert that stays up when the user leaves.
                const bool alerted = alertShown(u"MCP binary not found at "_s);
                ui::ZELModalCenter::shared().setItems({}); // "OK"
                return alerted && !QFile::exists(homeFile(claudeCodeServers));
            },
        .pickAnotherRow = {},
        .endsAtOnce = true,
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
