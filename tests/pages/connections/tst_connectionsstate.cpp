/*
 * Tests ConnectionsState and the free functions of its page. The pure ones come first:
 * configuration snippet text, status labels and dot colors, recall lines, matching usage rows to
 * clients, and the list of further connectors. The state tests use ConnectionsRig: reload detects
 * local clients and loads three engine lists, each of which may fail on its own; install and
 * uninstall write or remove a client's entry and plugin package, take a failed install back, and
 * report through alertError, actionMessage or, once the page is gone, the action context's
 * notifications. Banner timers are driven by hand through ManualScheduler.
 */
#include "pages/connections/ConnectionsFixture.h"

#include "pages/connections/ClientSetupCard.h"
#include "pages/connections/ConnectionsState.h"
#include "support/TestSupport.h"
#include "ui/Zel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using pages::ConnectionsState;
using pagetest::ConnectionsRig;

namespace {

// The display name equals the app id and the config path is fixed; only detection, configuration
// and status vary.
model::McpSetupClientStatus client(const QString &appId, bool detected, bool configured, const QString &status)
{
    return {appId, appId, detected, configured, u"/cfg"_s, status};
}

// Only the name and the two counters are set; every other field keeps its default.
model::McpClientUsage usage(const QString &name, qint64 sessions, qint64 withRecall)
{
    model::McpClientUsage row;
    row.clientName = name;
    row.sessions = sessions;
    row.sessionsWithRecall = withRecall;
    return row;
}

QStringList ids(const QList<model::McpSetupClientStatus> &clients)
{
    QStringList out;
    for (const auto &c : clients)
        out.append(c.appId);
    return out;
}

// Returns a pointer into the list passed in, so callers use it within the same expression or while
// that list is unchanged; nullptr when no client has that id.
const model::McpSetupClientStatus *find(const QList<model::McpSetupClientStatus> &clients, const QString &appId)
{
    for (const auto &c : clients)
        if (c.appId == appId)
            return &c;
    return nullptr;
}

} // namespace

class ConnectionsStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageSnippet_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("expected");
        // The url is the base with /mcp appended and the token follows "Bearer ".
        QTest::newRow("token") << "http://127.0.0.1:8080" << "tok-1"
                               << QByteArray("{\n  \"mcpServers\": {\n    \"olvane\": {\n      \"url\": \"http://127.0.0.1:8080/mcp\",\n"
                                             "      \"headers\": {\n        \"Authorization\": \"Bearer tok-1\"\n      }\n    }\n  }\n}");
        // The base is not normalized, so a trailing slash yields a double slash; an empty token
        // puts a placeholder after Bearer.
        QTest::newRow("no token, trailing slash kept")
            << "http://h:1/" << ""
            << QByteArray("{\n  \"mcpServers\": {\n    \"olvane\": {\n      \"url\": \"http://h:1//mcp\",\n"
                          "      \"headers\": {\n        \"Authorization\": \"Bearer <your-admin-token>\"\n      }\n    }\n  }\n}");
    }
    void pageSnippet()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, token);
        QFETCH(QByteArray, expected);
        QCOMPARE(pages::mcpSnippet(baseUrl, token).toUtf8(), expected);
    }

    void clientSnippets_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("expected");
        // This snippet uses the binary and config paths from SnippetValues and neither the base
        // url nor the token, so both rows expect the same bytes.
        const QByteArray codex = "# ~/.codex/config.toml  (shared by Codex CLI + the ChatGPT desktop app)\n[mcp_servers.Olvane]\n"
                                 "command = \"/app/olvane-mcp\"\nargs = [\"--config\", \"/home/u/.olvane/config.toml\"]";
        QTest::newRow("codex ignores the token") << "codex" << "tok" << codex;
        QTest::newRow("codex without token") << "codex" << "" << codex;
        const QByteArray continueSnippet = "{\n  \"models\": [],\n  \"mcpServerStatuses\": {\n    \"olvane\": {\n"
                                           "      \"url\": \"http://e:1/mcp\",\n      \"headers\": {\n"
                                           "        \"Authorization\": \"Bearer tok\"\n      }\n    }\n  }\n}";
        // These two ids share one format: an empty models list and the server under
        // mcpServerStatuses.
        QTest::newRow("vscode") << "vscode" << "tok" << continueSnippet;
        QTest::newRow("continue") << "continue" << "tok" << continueSnippet;
        // Ids without a format of their own get this one; its empty-token placeholder words differ
        // from pageSnippet's.
        QTest::newRow("default, empty token")
            << "zed" << ""
            << QByteArray("{\n  \"mcpServers\": {\n    \"olvane\": {\n      \"url\": \"http://e:1/mcp\",\n      \"headers\": {\n"
                          "        \"Authorization\": \"Bearer <admin-token>\"\n      }\n    }\n  }\n}");
        // A token of spaces is not taken as missing: it is written after Bearer as given.
        QTest::newRow("token of spaces counts")
            << "cursor" << "  "
            << QByteArray("{\n  \"mcpServers\": {\n    \"olvane\": {\n      \"url\": \"http://e:1/mcp\",\n      \"headers\": {\n"
                          "        \"Authorization\": \"Bearer   \"\n      }\n    }\n  }\n}");
    }
    void clientSnippets()
    {
        QFETCH(QString, appId);
        QFETCH(QString, token);
        QFETCH(QByteArray, expected);
        // The values are, in order, the engine's base url, the token, the MCP binary path and the
        // config path, as the expected snippets show.
        const pages::SnippetValues values{u"http://e:1"_s, token, u"/app/olvane-mcp"_s, u"/home/u/.olvane/config.toml"_s};
        QCOMPARE(pages::snippetForClient(appId, values).toUtf8(), expected);
    }

    void statusLooks_data()
    {
        QTest::addColumn<bool>("detected");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("dot");
        QTest::newRow("configured") << true << true << "configuredcorrectly" << "Configured" << "okGreen";
        QTest::newRow("old version") << true << false << "configuredoldversion" << "Needs reconfiguration" << "warnAmber";
        QTest::newRow("wrong path") << true << false << "configuredwrongpath" << "Configured · invalid path" << "warnAmber";
        QTest::newRow("installed") << true << false << "installednotconfigured" << "Installed · Not configured" << "warnYellow";
        QTest::newRow("absent") << false << false << "notinstalled" << "Not found" << "inkFaint";
        // Status installednotconfigured on an undetected client: the label follows detection ("Not
        // found") while the dot still follows the status text.
        QTest::newRow("absent but installednotconfigured") << false << false << "installednotconfigured" << "Not found"
                                                           << "warnYellow";
    }
    void statusLooks()
    {
        QFETCH(bool, detected);
        QFETCH(bool, configured);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, dot);
        // Maps the dot column's names to tokens so each data row can name its color as a string.
        const QMap<QString, ui::ZelToken> tokens{{u"okGreen"_s, ui::ZEL::okGreen}, {u"warnAmber"_s, ui::ZEL::warnAmber},
                                                 {u"warnYellow"_s, ui::ZEL::warnYellow}, {u"inkFaint"_s, ui::ZEL::inkFaint}};
        const auto look = pages::clientStatusLook(client(u"x"_s, detected, configured, status));
        QCOMPARE(look.label, label);
        QVERIFY(look.dot == tokens.value(dot));
    }

    void recallLines_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("withRecall");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("amber");
        // No sessions gives no line at all, written as a null QString in the row.
        QTest::newRow("no sessions") << 0 << 0 << QString() << false;
        // Sessions without any recall give the amber "never recalled" line with the session count.
        QTest::newRow("never recalled") << 4 << 0 << "Never recalled in 4 session(s) this week" << true;
        QTest::newRow("recalled") << 5 << 3 << "Recall used in 3 of 5 sessions this week" << false;
    }
    void recallLines()
    {
        QFETCH(int, sessions);
        QFETCH(int, withRecall);
        QFETCH(QString, text);
        QFETCH(bool, amber);
        const auto line = pages::recallLine(usage(u"x"_s, sessions, withRecall));
        // A line exists exactly when the row expects text.
        QCOMPARE(line.has_value(), !text.isNull());
        if (line) {
            QCOMPARE(line->text, text);
            QCOMPARE(line->neverRecalled, amber);
        }
        // With no usage row there is no line either.
        QVERIFY(!pages::recallLine(std::nullopt));
    }

    void usageMatching_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("matched");
        // Matching ignores case, dashes and spaces: "claude-desktop" matches "Claude Desktop".
        QTest::newRow("dashes and spaces ignored") << "claude-desktop" << QStringList{u"Cursor"_s, u"Claude Desktop"_s}
                                                   << "Claude Desktop";
        // Containment works both ways: the short name "Claude" is inside both claude keys, and
        // "cursor" is inside "cursor-vscode".
        QTest::newRow("Claude matches desktop") << "claude-desktop" << QStringList{u"Claude"_s} << "Claude";
        QTest::newRow("Claude matches code") << "claude-code" << QStringList{u"Claude"_s} << "Claude";
        QTest::newRow("name contains key") << "cursor" << QStringList{u"cursor-vscode"_s} << "cursor-vscode";
        // Both rows match, and the first in report order is taken.
        QTest::newRow("first match wins") << "codex" << QStringList{u"Codex CLI"_s, u"codex"_s} << "Codex CLI";
        QTest::newRow("no relation") << "windsurf" << QStringList{u"Cursor"_s, u"Hermes"_s} << u"<none>"_s;
        // Every key contains the empty name: such a row names no client.
        QTest::newRow("empty name before the client's")
            << "claude-desktop" << QStringList{QString(), u"Claude Desktop"_s} << "Claude Desktop";
        // A name made only of blanks and dashes becomes empty and is skipped, so the later row
        // matches.
        QTest::newRow("dashes and blanks only") << "cursor" << QStringList{u" - -"_s, u"Cursor"_s} << "Cursor";
        QTest::newRow("only an empty name") << "windsurf" << QStringList{u"--"_s} << u"<none>"_s;
    }
    void usageMatching()
    {
        QFETCH(QString, appId);
        QFETCH(QStringList, rows);
        QFETCH(QString, matched);
        QList<model::McpClientUsage> report;
        for (const QString &name : rows)
            report.append(usage(name, 1, 1));
        const auto found = pages::usageFor(client(appId, true, false, u"x"_s), report);
        QCOMPARE(found ? found->clientName : u"<none>"_s, matched);
    }

    void moreConnectorsList()
    {
        const auto &entries = pages::moreConnectorEntries();
        // Eleven entries; the checks pin the first and last ids and names, entry 7 as wired, and
        // entries 8 and the last as not.
        QCOMPARE(entries.size(), 11);
        QCOMPARE(entries.first().id, u"claude-desktop"_s);
        QCOMPARE(entries.at(8).name, u"VS Code + Continue"_s);
        QVERIFY(entries.at(7).wired && !entries.at(8).wired && !entries.last().wired);
        QCOMPARE(entries.last().name, u"OpenClaw"_s);
    }

    void loadDetectsClientsAndLoadsTheThreeLists()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        // Clients come in this fixed order, nine of them, whether detected or not.
        QCOMPARE(ids(state.clients()), (QStringList{u"claude-desktop"_s, u"codex"_s, u"claude-code"_s, u"cursor"_s, u"hermes"_s,
                                                    u"opencode"_s, u"raycast"_s, u"windsurf"_s, u"copilot"_s}));
        // The last entry has no file of its own: its config path field holds explanatory text and
        // it is never detected.
        QCOMPARE(state.clients().last(), (model::McpSetupClientStatus{u"copilot"_s, u"GitHub Copilot"_s, false, false,
                                                                       u"(configured inside your editor's own MCP settings)"_s,
                                                                       u"notinstalled"_s}));
        // Detected because the rig made a .cursor folder in the home; the windsurf client has
        // nothing there.
        QVERIFY(find(state.clients(), u"cursor"_s)->detected);
        QVERIFY(!find(state.clients(), u"windsurf"_s)->detected);
        QCOMPARE(state.connections().size(), 2);
        QCOMPARE(state.activity().size(), 30);
        QCOMPARE(state.toolUsage().size(), 2);
        // The usage row named Cursor matches the cursor id and carries 3 sessions with recall.
        QCOMPARE(state.usage(*find(state.clients(), u"cursor"_s))->sessionsWithRecall, 3);
        // Exactly the three loads, each once.
        QCOMPARE(r.requestTargets(), (QStringList{u"/admin/connections/activity?limit=30"_s,
                                                  u"/admin/connections?limit=100&active_only=true"_s,
                                                  u"/v1/metrics/mcp/tool-usage?window_days=7"_s}));
        QVERIFY(!state.isLoading());
    }

    void aFailedListIsEmptiedAlone()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        // The activity now fails and the usage answers something undecodable.
        r.rig.peer->route("GET", "/admin/connections/activity?limit=30", test::HttpResponse::json("{}", 500));
        r.rig.peer->route("GET", "/v1/metrics/mcp/tool-usage?window_days=7", test::HttpResponse::json("[1,2]"));
        QCoro::waitFor(state.reload());
        // Connections loaded fine and keep their two rows; each failed list is emptied on its own.
        QCOMPARE(state.connections().size(), 2);
        QVERIFY(state.activity().isEmpty());
        QVERIFY(state.toolUsage().isEmpty());
        // Failures of single lists do not become a failure of the whole page.
        QVERIFY(!state.failure());
    }

    void engineStoppedStillListsClients()
    {
        ConnectionsRig r;
        // Nothing listens on port 1, so every engine request fails; detecting clients needs only
        // the disk and still finds all nine.
        r.rig.api->setBaseUrl(u"http://127.0.0.1:1"_s);
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        QCOMPARE(state.clients().size(), 9);
        QVERIFY(state.connections().isEmpty() && state.activity().isEmpty() && state.toolUsage().isEmpty());
        // With no usage loaded, no client has a usage row.
        QVERIFY(!state.usage(state.clients().first()));
    }

    void installCursorWritesTheEntryAndReloadsSessions()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        // Cleared so the final check sees only the requests the install makes.
        r.rig.peer->clearRequests();

        QCoro::waitFor(state.install(u"cursor"_s));
        // The entry sits under mcpServers.Olvane, with the MCP binary as its command.
        const QJsonObject config = QJsonDocument::fromJson(r.t.readFile(r.t.homePath(u".cursor/mcp.json"_s))).object();
        const QJsonObject entry = config.value(u"mcpServers"_s).toObject().value(u"Olvane"_s).toObject();
        QCOMPARE(entry.value(u"command"_s).toString(), connectors::McpLocalInstaller(r.t.env).mcpBinaryPath());
        // The plugin exported by the CLI script was copied into the client's local plugin folder.
        QVERIFY(QFileInfo::exists(r.t.homePath(u".cursor/plugins/local/olvane/plugin.json"_s)));
        const auto *cursor = find(state.clients(), u"cursor"_s);
        QCOMPARE(cursor->configStatus, u"configuredcorrectly"_s);
        // The install changes that client's status but not the order of the list.
        QCOMPARE(state.clients().last().appId, u"copilot"_s);
        QCOMPARE(state.actionMessage(),
                 u"Cursor configured — quit and reopen Cursor completely (Ctrl+Q, not just the window). MCP tools only load at "
                 "startup; until then it will look like the connection doesn't work."_s);
        QVERIFY(state.actionSuccess());
        // Only some clients ask for a setup guide after install; the next test shows one that
        // does.
        QVERIFY(!state.setupGuideRequested());
        // Sessions and activity again, not the usage.
        QCOMPARE(r.requestTargets(), (QStringList{u"/admin/connections/activity?limit=30"_s,
                                                  u"/admin/connections?limit=100&active_only=true"_s}));
    }

    void installClaudeDesktopAsksForItsGuide()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        // An install works without a reload first.
        QCoro::waitFor(state.install(u"claude-desktop"_s));
        QVERIFY(state.setupGuideRequested());
        QVERIFY(state.actionMessage()->startsWith(u"Claude Desktop configured — quit and reopen Claude Desktop"_s));
    }

    void installerErrorsShowTheAlertOnly_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("cli");
        QTest::addColumn<QByteArray>("marketplace"); // the user's plugin marketplace file; empty: none
        QTest::addColumn<QString>("alert");          // @ for the home folder
        QTest::newRow("unknown id") << "notepad" << ConnectionsRig::exportingCli() << QByteArray() << "Unknown app id: notepad";
        // The entry written first goes again: the install failed as a whole.
        QTest::newRow("plugin export fails after the entry") << "cursor" << QByteArray("#!/bin/sh\necho 'no config' >&2\nexit 1\n")
                                                             << QByteArray() << "Could not generate the plugin package: no config";
        // Not "ChatGPT configured": the plugin is copied but Codex would never load it.
        QTest::newRow("marketplace not understood")
            << "codex" << ConnectionsRig::exportingCli() << QByteArray("{\"plugins\": [")
            << "Could not register the plugin: @/.agents/plugins/marketplace.json: the file is not a "
               "valid JSON object, so Olvane leaves it untouched. Fix it and try again";
    }
    void installerErrorsShowTheAlertOnly()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, cli);
        QFETCH(QByteArray, marketplace);
        QFETCH(QString, alert);
        ConnectionsRig r;
        r.setCli(cli);
        r.serveTypicalEngine();
        const QString marketplacePath = r.t.homePath(u".agents/plugins/marketplace.json"_s);
        // An empty column means no marketplace file is written at all.
        if (!marketplace.isEmpty())
            r.t.writeFile(marketplacePath, marketplace);
        // Puts the real home path where the expected alert has @.
        alert.replace(u'@', r.t.env.home);
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        const auto before = state.clients();
        r.rig.peer->clearRequests();
        QCoro::waitFor(state.install(appId));
        QCOMPARE(state.alertError(), alert);
        // A failed install sets the alert and no banner.
        QVERIFY(!state.actionMessage());
        // The client list is as before, and no engine request went out.
        QCOMPARE(state.clients(), before);
        QVERIFY(r.rig.peer->requests().isEmpty());
        // Neither the entry's file nor the plugin folder was left behind.
        QVERIFY(!QFileInfo::exists(r.t.homePath(appId == u"codex"_s ? u".codex/config.toml"_s : u".cursor/mcp.json"_s)));
        QVERIFY(!QFileInfo::exists(r.t.homePath(u".codex/plugins/olvane"_s)));
        if (!marketplace.isEmpty())
            QCOMPARE(r.t.readFile(marketplacePath), marketplace);
        // Dismissing clears the alert.
        state.dismissAlert();
        QVERIFY(!state.alertError());
    }

    // An install whose plugin step fails takes its entry back: the client's file holds what it held
    // before, byte for byte and in its mode, without a backup of the attempt, and the card shows
    // what it showed, on this page and on the next visit.
    void failedInstallLeavesTheClientsFileAsItWas_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("cli");
        QTest::addColumn<QByteArray>("config");      // the client's file before the install
        QTest::addColumn<QByteArray>("marketplace"); // <refused>: the bytes after it in a file the disk will not replace
        QTest::addColumn<QString>("alert");          // its beginning
        // A comment and a CRLF line ending, so restoring the file must be byte-exact rather than a
        // rewrite of parsed content.
        const QByteArray userToml = "# mine\nmodel = \"o3\"\r\n\n[mcp_servers.other]\ncommand = \"x\"\n";
        const QString notRegistered = u"Could not register the plugin: "_s;
        QTest::newRow("codex, marketplace not understood")
            << "codex" << ConnectionsRig::exportingCli() << userToml << QByteArray("{\"plugins\": 1}") << notRegistered;
        // An olvane entry already present must come back as it was after the failed install.
        QTest::newRow("codex with an old entry, marketplace rewrite refused")
            << "codex" << ConnectionsRig::exportingCli() << userToml + "\n[mcp_servers.olvane]\ncommand = \"/old/olvane-mcp\"\n"
            << QByteArray("<refused>{\"plugins\": []}") << notRegistered;
        QTest::newRow("cursor, export fails") << "cursor" << QByteArray("#!/bin/sh\necho 'no config' >&2\nexit 1\n")
                                              << QByteArray(R"({"mcpServers": {"other": {"command": "x"}}, "theme": 2})") << QByteArray()
                                              << u"Could not generate the plugin package: no config"_s;
    }
    void failedInstallLeavesTheClientsFileAsItWas()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, cli);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, marketplace);
        QFETCH(QString, alert);
        ConnectionsRig r;
        r.setCli(cli);
        r.serveTypicalEngine();
        const QString path = r.t.homePath(appId == u"codex"_s ? u".codex/config.toml"_s : u".cursor/mcp.json"_s);
        r.t.writeFile(path, config);
        // Owner read/write and group read; the later check also expects the User flags, which
        // QFileInfo reports for the file's owner.
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        const QString marketplacePath = r.t.homePath(u".agents/plugins/marketplace.json"_s);
        // The <refused> prefix is stripped and the rest written into a file that cannot be
        // replaced, so the marketplace rewrite fails.
        if (marketplace.startsWith("<refused>"))
            r.t.writeUnreplaceableFile(marketplacePath, marketplace.sliced(qsizetype(strlen("<refused>"))));
        else if (!marketplace.isEmpty())
            r.t.writeFile(marketplacePath, marketplace);
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());
        const QString statusBefore = find(state.clients(), appId)->configStatus;

        QCoro::waitFor(state.install(appId));
        QVERIFY2(state.alertError() && state.alertError()->startsWith(alert), qPrintable(state.alertError().value_or(QString())));
        // No "entry stays" clause: the file was not changed by anyone else, so the entry was taken
        // back.
        QVERIFY(!state.alertError()->contains(u"entry stays"_s));
        QCOMPARE(r.t.readFile(path), config);
        QCOMPARE(QFileInfo(path).permissions(), mode | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // No backup of the attempted write is left beside the file.
        QCOMPARE(r.t.backupsOf(path), QStringList());
        QCOMPARE(find(state.clients(), appId)->configStatus, statusBefore);
        // A new state reads the disk again and shows the same status as before the attempt.
        ConnectionsState nextVisit(r.rig.env(), r.setup());
        QCoro::waitFor(nextVisit.reload());
        QCOMPARE(find(nextVisit.clients(), appId)->configStatus, statusBefore);
    }

    // A client's file that changed while the plugin was exported keeps the change and the entry:
    // the alert says so, in whole sentences whatever the export's own words end with, and the card
    // shows the file as it is.
    void entryOfAFileChangedMeanwhileStays_data()
    {
        QTest::addColumn<QByteArray>("exportSaid");
        QTest::addColumn<QString>("failureSentence");
        QTest::newRow("open") << QByteArray("no config") << u"no config."_s;
        QTest::newRow("full stop") << QByteArray("no config.") << u"no config."_s;
        QTest::newRow("question") << QByteArray("which config?") << u"which config?"_s;
        QTest::newRow("exclamation") << QByteArray("no config!") << u"no config!"_s;
    }
    void entryOfAFileChangedMeanwhileStays()
    {
        QFETCH(QByteArray, exportSaid);
        QFETCH(QString, failureSentence);
        ConnectionsRig r;
        const QString path = r.t.homePath(u".cursor/mcp.json"_s);
        // The CLI appends a space to the client's file during the export and then fails, so the
        // file differs from what the install wrote.
        r.setCli("#!/bin/sh\nprintf ' ' >> '" + path.toUtf8() + "'\necho '" + exportSaid + "' >&2\nexit 1\n");
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.reload());

        QCoro::waitFor(state.install(u"cursor"_s));
        // A full stop is added when the export's message ends without one ("no config" gives "no
        // config."), while ".", "?" and "!" are kept.
        QCOMPARE(state.alertError(),
                 u"Could not generate the plugin package: "_s + failureSentence + u" The Olvane entry stays in "_s + path
                     + u": the file was changed since, so Olvane leaves it as it is."_s);
        QVERIFY(r.t.readFile(path).endsWith(' '));
        // The card shows the file as it now is, with the entry still in it.
        QCOMPARE(find(state.clients(), u"cursor"_s)->configStatus, u"configuredcorrectly"_s);
    }

    void uninstallRemovesTheEntry()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.install(u"cursor"_s));
        r.rig.peer->clearRequests();
        QCoro::waitFor(state.uninstall(u"cursor"_s));
        // The entry is gone but the client is still detected, hence installednotconfigured.
        QCOMPARE(find(state.clients(), u"cursor"_s)->configStatus, u"installednotconfigured"_s);
        QVERIFY(!QFileInfo::exists(r.t.homePath(u".cursor/plugins/local/olvane"_s)));
        QCOMPARE(state.actionMessage(), u"Removed. Quit and reopen the client to apply the change."_s);
        // Uninstalling sends no engine request.
        QVERIFY(r.rig.peer->requests().isEmpty());
    }

    // A plugin that cannot be removed fails the removal, though the entry is gone: the alert says
    // what is left, the card shows the entry removed and no "Removed." banner shows.
    void uninstallSaysWhenThePluginStays()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.install(u"cursor"_s));
        // The install scheduled one banner timer; running it first keeps the install's banner from
        // being mistaken for anything later.
        r.timers.runNext(); // the install's banner goes
        QVERIFY(!state.actionMessage());
        const QString package = r.t.homePath(u".cursor/plugins/local/olvane"_s);
        const test::UndeletableFile keep(package + u"/plugin.json"_s);
        if (!keep.holds())
            QSKIP("this file system cannot keep a file from being deleted");
        // Counts finished signals from the rig's action context; the uninstall must emit exactly
        // one.
        QSignalSpy ended(r.rig.actions.get(), &pages::ActionContext::finished);

        QCoro::waitFor(state.uninstall(u"cursor"_s));
        const QString left = u"Could not remove the plugin: "_s + package + u" could not be deleted"_s;
        QCOMPARE(state.alertError(), std::optional(left));
        QVERIFY(!state.actionMessage());
        QCOMPARE(find(state.clients(), u"cursor"_s)->configStatus, u"installednotconfigured"_s);
        QCOMPARE(ended.size(), 1);
        // The outcome is the signal's second argument.
        const auto outcome = ended.first().at(1).value<pages::ActionOutcome>();
        QVERIFY(outcome.failed);
        // The outcome's message names the client before the alert text.
        QCOMPARE(outcome.message, u"Could not remove Olvane from Cursor: "_s + left);
    }

    // Writing a client's entry belongs to the application: the page that started it may go. A page
    // opened meanwhile shows the client busy and refuses a second change of it; when the first ends
    // it finds the files as written, or the tray says why it failed.
    void aClientChangeOutlivesItsPage_data()
    {
        QTest::addColumn<QByteArray>("cli");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<bool>("written");
        // The sleep keeps the install running while the first page is destroyed and a second one
        // opens.
        const QByteArray slow = "#!/bin/sh\nsleep 0.3\n";
        // Inserts the sleep after the shebang line, so the success case exports the plugin as
        // usual.
        QTest::newRow("written") << ConnectionsRig::exportingCli().replace("#!/bin/sh\n", slow) << QStringList() << true;
        QTest::newRow("export fails") << slow + "echo 'no config' >&2\nexit 1\n"
                                      << QStringList{u"Could not configure Cursor: Could not generate the plugin package: no config"_s}
                                      << false;
    }
    void aClientChangeOutlivesItsPage()
    {
        QFETCH(QByteArray, cli);
        QFETCH(QStringList, notifications);
        QFETCH(bool, written);
        ConnectionsRig r;
        r.setCli(cli);
        r.serveTypicalEngine();
        auto first = std::make_unique<ConnectionsState>(r.rig.env(), r.setup());
        QCoro::waitFor(first->reload());
        // Not awaited: the coroutine is kept and continues after the state that started it is
        // destroyed.
        auto install = first->install(u"cursor"_s);
        QVERIFY(first->isChanging(u"cursor"_s));
        first.reset();

        ConnectionsState again(r.rig.env(), r.setup());
        QCoro::waitFor(again.reload());
        // The new state already knows the client is busy, so the busy mark is held beyond the
        // state that started the change.
        QVERIFY(again.isChanging(u"cursor"_s));
        QCoro::waitFor(again.uninstall(u"cursor"_s)); // refused while the install runs
        // The entry's file is still there, so the refused uninstall removed nothing.
        QVERIFY(QFileInfo::exists(r.t.homePath(u".cursor/mcp.json"_s)));
        QCoro::waitFor(std::move(install));
        // QTRY because the second state learns of the end asynchronously.
        QTRY_VERIFY(!again.isChanging(u"cursor"_s));
        QCOMPARE(find(again.clients(), u"cursor"_s)->configStatus, written ? u"configuredcorrectly"_s : u"installednotconfigured"_s);
        QCOMPARE(QFileInfo::exists(r.t.homePath(u".cursor/plugins/local/olvane/plugin.json"_s)), written);
        // A failure reaches the user as a notification through the action context; a success adds
        // none.
        QCOMPARE(r.rig.actions->notifications, notifications);
        QVERIFY(!again.actionMessage() && !again.alertError()); // those belonged to the page that went
    }

    void bannerTimers()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QCoro::waitFor(state.install(u"cursor"_s));
        // One timer, twelve seconds, to hide the install's banner.
        QCOMPARE(r.timers.pending->size(), size_t(1));
        QCOMPARE(r.timers.pending->front().delay, std::chrono::milliseconds(12000));
        // A different text: the first timer leaves it alone, its own hides it.
        QCoro::waitFor(state.uninstall(u"cursor"_s));
        // The install's timer runs, but the banner now holds the uninstall's different text, so it
        // stays.
        r.timers.runNext();
        QVERIFY(state.actionMessage());
        r.timers.runNext();
        QVERIFY(!state.actionMessage());

        // The same text twice: the first timer hides it.
        QCoro::waitFor(state.uninstall(u"cursor"_s));
        QCoro::waitFor(state.uninstall(u"cursor"_s));
        // Two identical texts left two timers; the first one already hides the banner, and the
        // second stays pending.
        r.timers.runNext();
        QVERIFY(!state.actionMessage());

        // A failed action leaves the banner and its timer as they were.
        QCoro::waitFor(state.uninstall(u"cursor"_s));
        // An unknown id fails: the banner from the uninstall above stays and no new timer is
        // added.
        QCoro::waitFor(state.install(u"notepad"_s));
        QVERIFY(state.actionMessage());
        // Drops the timer left over from the double uninstall, so the timer run next is the one
        // the last uninstall scheduled, which alone must hide its banner.
        r.timers.pending->erase(r.timers.pending->begin());
        r.timers.runNext();
        QVERIFY(!state.actionMessage());
    }

    void activityExpansionSurvivesReloads()
    {
        ConnectionsRig r;
        r.serveTypicalEngine();
        ConnectionsState state(r.rig.env(), r.setup());
        QVERIFY(!state.expandedActivity());
        // Set before a reload, and kept through it.
        state.setExpandedActivity(true);
        QCoro::waitFor(state.reload());
        QVERIFY(state.expandedActivity());
    }
};

// Builds the application object and runs each private slot in order.
QTEST_MAIN(ConnectionsStateTest)
#include "tst_connectionsstate.moc"
