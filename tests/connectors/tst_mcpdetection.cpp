/*
 * Checks how the connector code finds local clients, picks its own MCP binary and judges each
 * client's existing MCP configuration. Each test builds a fresh ConnectorTestEnvironment and hands
 * its env to clientSpecs, mcpBinaryPath or McpLocalInstaller. The catalogue test pins the order of
 * the eight specs and where their config files resolve. The installed tests lay down a single
 * marker through applySetup and read isInstalled. The status tests write one config file, with
 * placeholders swapped for real paths, and read the status word that detect reports for that
 * client.
 */
#include "ConnectorTestEnvironment.h"

#include "connectors/McpLocalInstaller.h"

#include <QTest>

using namespace olvane::connectors;
using olvane::test::ConnectorTestEnvironment;

namespace {

// "mkdir:<home-relative>", "config:<XDG-config-relative>", "desktop:<data dir>/<file>", "path:<text>", "exec:<name>"
void applySetup(ConnectorTestEnvironment &t, const QString &setup)
{
    // An empty setup leaves the environment untouched, which the "nothing" rows rely on to show
    // that no client counts as installed by default.
    if (setup.isEmpty())
        return;
    // section splits at the first colon only, so kind is the text before it and arg keeps
    // everything after it, colons included; "path:/opt/a:/opt/b" gives kind "path" and arg
    // "/opt/a:/opt/b".
    const QString kind = setup.section(QLatin1Char(':'), 0, 0);
    const QString arg = setup.section(QLatin1Char(':'), 1);
    // desktop-home and desktop-system write under the data home's and the data dirs' applications
    // folder, holding only the group header, which the rows expect to be enough; path appends text
    // to PATH without creating it; exec treats env.path as one folder, which holds because each
    // row applies a single setup.
    if (kind == QLatin1String("mkdir"))
        QDir().mkpath(t.homePath(arg));
    else if (kind == QLatin1String("config"))
        QDir().mkpath(t.env.configFile(arg));
    else if (kind == QLatin1String("desktop-home"))
        t.writeFile(QDir(t.env.xdgDataHome).filePath(QStringLiteral("applications/") + arg), "[Desktop Entry]\n");
    else if (kind == QLatin1String("desktop-system"))
        t.writeFile(QDir(t.env.xdgDataDirs).filePath(QStringLiteral("applications/") + arg), "[Desktop Entry]\n");
    else if (kind == QLatin1String("path"))
        t.env.path += QLatin1Char(':') + arg;
    else if (kind == QLatin1String("exec"))
        t.writeFile(QDir(t.env.path).filePath(arg), "#!/bin/sh\n", true);
    else
        qFatal("unknown setup");
}

// Builds the catalogue from the environment as it stands at call time, so any setup meant to
// change isInstalled or configPath must run before this lookup; an unknown id aborts the whole run
// instead of returning an empty spec.
ClientSpec specOf(const ConnectorTestEnvironment &t, const QString &appId)
{
    for (const ClientSpec &spec : clientSpecs(t.env)) {
        if (spec.appId == appId)
            return spec;
    }
    // qFatal does not return, so the function needs no return value after the loop.
    qFatal("no such client");
}

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data adds rows that the slot X reads
// back with QFETCH, and X runs once per row.
class McpDetectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogueOrderAndPaths()
    {
        ConnectorTestEnvironment t;
        // An absolute XDG config home is honoured by the clients that live under it, while the
        // others stay in the home folder, as the comparisons below show.
        t.env.xdgConfigHome = t.root() + QStringLiteral("/xdg");
        const QList<ClientSpec> specs = clientSpecs(t.env);
        QStringList ids;
        for (const ClientSpec &spec : specs)
            ids.append(spec.appId);
        // The order is fixed: detect is later expected to report exactly these eight entries, and
        // the checks below address specs by position.
        QCOMPARE(ids, QStringList({QStringLiteral("claude-desktop"), QStringLiteral("codex"), QStringLiteral("claude-code"),
                                   QStringLiteral("cursor"), QStringLiteral("hermes"), QStringLiteral("opencode"),
                                   QStringLiteral("raycast"), QStringLiteral("windsurf")}));
        const QString xdg = t.root() + QStringLiteral("/xdg/");
        QCOMPARE(specs.at(0).configPath, xdg + QStringLiteral("Claude/claude_desktop_config.json"));
        // The second client ignores the XDG config home and keeps its TOML file in a dot folder in
        // home.
        QCOMPARE(specs.at(1).configPath, t.homePath(QStringLiteral(".codex/config.toml")));
        // The sixth client also ignores the custom config home, staying under home/.config, and is
        // the only one whose servers key is mcp_servers instead of mcpServers.
        QCOMPARE(specs.at(5).configPath, t.homePath(QStringLiteral(".config/opencode/config.json")));
        QCOMPARE(specs.at(5).configKey, QStringLiteral("mcp_servers"));
        QCOMPARE(specs.at(6).configPath, xdg + QStringLiteral("com.raycast.macos/extensions/mcp.json"));
        QCOMPARE(specs.at(7).configPath, xdg + QStringLiteral("Windsurf/User/globalStorage/windsurf.mcp/mcp.json"));

        t.env.xdgConfigHome = QStringLiteral("relative/xdg"); // not absolute: ignored
        // The fallback for the first client is .config in the home folder, the same place the XDG
        // base-directory rules use when the variable is unset.
        QCOMPARE(clientSpecs(t.env).at(0).configPath, t.homePath(QStringLiteral(".config/Claude/claude_desktop_config.json")));
    }

    // Each row names one client, one setup string for applySetup and whether isInstalled must then
    // be true, so every row shows whether a single signal is enough on its own.
    void installedTests_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("installed");
        const QStringList all{QStringLiteral("claude-desktop"), QStringLiteral("codex"), QStringLiteral("claude-code"),
                              QStringLiteral("cursor"), QStringLiteral("hermes"), QStringLiteral("opencode"),
                              QStringLiteral("raycast"), QStringLiteral("windsurf")};
        // Baseline: in an untouched environment each of the eight clients must read as not
        // installed.
        for (const QString &id : all)
            QTest::addRow("%s nothing", qPrintable(id)) << id << QString() << false;
        QTest::newRow("claude desktop entry") << "claude-desktop" << "desktop-home:claude.desktop" << true;
        // A desktop entry in the system data dirs counts as well as one in the data home, and a
        // reverse-DNS file name is accepted.
        QTest::newRow("claude reverse-dns entry") << "claude-desktop" << "desktop-system:com.anthropic.Claude.desktop" << true;
        QTest::newRow("claude executable") << "claude-desktop" << "exec:claude-desktop" << true;
        // For the first client a config folder alone is not proof of installation, unlike the dot
        // folders and nested folders that mark most other clients.
        QTest::newRow("claude: folder alone is not the app") << "claude-desktop" << "config:Claude" << false;
        QTest::newRow("codex folder") << "codex" << "mkdir:.codex" << true;
        // The PATH folder is never created, so detection can only go by the text of PATH, not by
        // its contents.
        QTest::newRow("codex PATH text") << "codex" << "path:/opt/codex-cli/bin" << true;
        // A desktop entry under another application's name also marks the second client as
        // installed.
        QTest::newRow("chatgpt desktop entry") << "codex" << "desktop-system:chatgpt.desktop" << true;
        QTest::newRow("claude code folder") << "claude-code" << "mkdir:.claude" << true;
        QTest::newRow("claude code PATH text") << "claude-code" << "path:/home/u/.claude/local" << true;
        QTest::newRow("cursor folder") << "cursor" << "mkdir:.cursor" << true;
        QTest::newRow("cursor desktop entry") << "cursor" << "desktop-home:Cursor.desktop" << true;
        // PATH text is enough for several clients but not for this one, which needs its folder or
        // a desktop entry.
        QTest::newRow("cursor PATH text is not enough") << "cursor" << "path:/opt/cursor" << false;
        QTest::newRow("hermes folder") << "hermes" << "mkdir:.hermes" << true;
        QTest::newRow("hermes PATH text") << "hermes" << "path:/opt/hermes/bin" << true;
        QTest::newRow("opencode folder") << "opencode" << "mkdir:.config/opencode" << true;
        QTest::newRow("opencode PATH text") << "opencode" << "path:/opt/opencode" << true;
        QTest::newRow("raycast extensions folder") << "raycast" << "config:com.raycast.macos/extensions" << true;
        QTest::newRow("windsurf folder") << "windsurf" << "config:Windsurf/User/globalStorage/windsurf.mcp" << true;
        // Only the complete nested folder counts; creating just its parent leaves the client not
        // installed.
        QTest::newRow("windsurf parent only") << "windsurf" << "config:Windsurf/User" << false;
    }
    // Setup runs before specOf because isInstalled is computed from the environment when the
    // catalogue is built.
    void installedTests()
    {
        QFETCH(QString, appId);
        QFETCH(QString, setup);
        QFETCH(bool, installed);
        ConnectorTestEnvironment t;
        applySetup(t, setup);
        QCOMPARE(specOf(t, appId).isInstalled, installed);
    }

    // Files are created relative to t.root(), and expected names where mcpBinaryPath must point
    // even when nothing exists there.
    void binaryPath_data()
    {
        QTest::addColumn<QStringList>("executables"); // "app/<name>" or "prefix/<name>"; "-" prefix: not executable
        QTest::addColumn<bool>("knownExecutable");
        QTest::addColumn<QString>("expected");
        // With both names next to the running executable, the current name wins over the older
        // one.
        QTest::newRow("beside us") << QStringList{QStringLiteral("app/olvane-mcp"), QStringLiteral("app/tavrisa-mcp-stdio")} << true << "app/olvane-mcp";
        QTest::newRow("older name") << QStringList{QStringLiteral("app/tavrisa-mcp-stdio")} << true << "app/tavrisa-mcp-stdio";
        QTest::newRow("install prefix") << QStringList{QStringLiteral("prefix/olvane-mcp")} << true << "prefix/olvane-mcp";
        // A file without the execute bit is passed over, and the result falls back to the current
        // name beside the executable rather than to another candidate.
        QTest::newRow("not executable") << QStringList{QStringLiteral("-app/olvane-mcp")} << true << "app/olvane-mcp";
        QTest::newRow("none") << QStringList{} << true << "app/olvane-mcp";
        // With no known executable path, the default moves to the install prefix's bin folder.
        QTest::newRow("own path unknown") << QStringList{} << false << "prefix/olvane-mcp";
    }
    void binaryPath()
    {
        QFETCH(QStringList, executables);
        QFETCH(bool, knownExecutable);
        QFETCH(QString, expected);
        ConnectorTestEnvironment t;
        for (QString name : executables) {
            // A leading '-' marks a file written without the execute bit; it is stripped and
            // "prefix/" is widened to "prefix/bin/", so "-app/olvane-mcp" becomes
            // root/app/olvane-mcp without the execute bit.
            const bool executable = !name.startsWith(QLatin1Char('-'));
            name.remove(QRegularExpression(QStringLiteral("^-")));
            t.writeFile(t.root() + QLatin1Char('/') + name.replace(QLatin1String("prefix/"), QLatin1String("prefix/bin/")),
                        "#!/bin/sh\n", executable);
        }
        // Clearing executablePath makes the program's own location unknown to mcpBinaryPath.
        if (!knownExecutable)
            t.env.executablePath.clear();
        // expected gets the same widening as the files, so rows can be written in the short form.
        expected.replace(QLatin1String("prefix/"), QLatin1String("prefix/bin/"));
        QCOMPARE(mcpBinaryPath(t.env), t.root() + QLatin1Char('/') + expected);
    }

    // @BIN@: an existing executable, @ODD@: one whose path holds a backslash and a quote
    // (written with the file's own escapes as @ODD_TOML@ / @ODD_YAML@), @MISSING@: no file.
    void statusWords_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("expected");
        // Only ok may also set alreadyConfigured; the test below checks that pairing for every
        // row.
        const QString ok = QStringLiteral("configuredcorrectly");
        const QString none = QStringLiteral("installednotconfigured");
        const QString old = QStringLiteral("configuredoldversion");
        const QString wrong = QStringLiteral("configuredwrongpath");
        // A minimal correct entry: the engine key under mcpServers, an existing command, and
        // --config followed by an absolute path.
        const QByteArray good = R"({"mcpServers": {"Olvane": {"command": "@BIN@", "args": ["--config", "/c/config.toml"]}}})";

        QTest::newRow("json: no file") << "cursor" << QByteArray() << none;
        QTest::newRow("json: correct") << "cursor" << good << ok;
        // A file that fails strict JSON parsing, here because of a leading comment, is read as not
        // configured, not as an error, and the same holds for invalid UTF-8 and a top-level array.
        QTest::newRow("json: comment is not strict json") << "cursor" << "// x\n" + good << none;
        QTest::newRow("json: not utf-8") << "cursor" << QByteArray(good).replace("/c/", "/\xff/") << none;
        QTest::newRow("json: top-level array") << "cursor" << "[" + good + "]" << none;
        QTest::newRow("json: no servers") << "cursor" << QByteArray(R"({"other": 1})") << none;
        QTest::newRow("json: no command") << "cursor" << QByteArray(R"({"mcpServers": {"Olvane": {"args": []}}})") << none;
        // A bare program name is accepted without any existence check, unlike an absolute path
        // that points nowhere, which gives wrong path.
        QTest::newRow("json: bare program name") << "cursor"
            << QByteArray(R"({"mcpServers": {"Olvane": {"command": "olvane-mcp", "args": ["--config", "/c.toml"]}}})") << ok;
        // A relative --config value gives wrong path rather than old version.
        QTest::newRow("json: relative config") << "cursor" << QByteArray(good).replace("/c/config.toml", "config.toml") << wrong;
        // --config with no value after it, or no args at all, is judged an old version, not a
        // wrong path.
        QTest::newRow("json: --config last") << "cursor"
            << QByteArray(R"({"mcpServers": {"Olvane": {"command": "@BIN@", "args": ["--config"]}}})") << old;
        QTest::newRow("json: no args") << "cursor" << QByteArray(R"({"mcpServers": {"Olvane": {"command": "@BIN@"}}})") << old;
        // Older program names, with or without .exe, and the engine's server program all count as
        // an old version.
        QTest::newRow("json: old name .exe") << "cursor" << QByteArray(good).replace("@BIN@", "/x/tavrisa-mcp.exe") << old;
        QTest::newRow("json: old engine name") << "cursor" << QByteArray(good).replace("@BIN@", "olvane-server") << old;
        QTest::newRow("json: missing program") << "cursor" << QByteArray(good).replace("@BIN@", "@MISSING@") << wrong;
        // The exact-case key is consulted first: when it holds a non-object, the valid lower-case
        // entry is never looked at, so the result is not configured.
        QTest::newRow("json: Olvane wins over olvane") << "cursor"
            << QByteArray(R"({"mcpServers": {"Olvane": "x", "olvane": {"command": "@BIN@", "args": ["--config", "/c"]}}})") << none;
        QTest::newRow("json: lower-case key") << "cursor" << QByteArray(good).replace("Olvane", "olvane") << ok;
        // The odd path carries JSON escapes for its backslash and quote, so the command only
        // matches after unescaping.
        QTest::newRow("json: escaped odd path") << "cursor" << QByteArray(good).replace("@BIN@", "@ODD_JSON@") << ok;
        // This client reads its servers only from mcp_servers; a file with mcpServers alone is not
        // configured.
        QTest::newRow("opencode: mcp_servers key") << "opencode" << QByteArray(good).replace("mcpServers", "mcp_servers") << ok;
        QTest::newRow("opencode: mcpServers ignored") << "opencode" << good << none;

        // Minimal TOML: an unrelated top-level key, a blank line, then the engine table with
        // command and args.
        const QByteArray toml = "model = \"x\"\n\n[mcp_servers.Olvane]\ncommand = \"@BIN@\"\nargs = [\"--config\", \"/c.toml\"]\n";
        QTest::newRow("toml: correct") << "codex" << toml << ok;
        QTest::newRow("toml: crlf") << "codex" << QByteArray(toml).replace("\n", "\r\n") << ok;
        // A header with inner spaces, a quoted key and a trailing comment still names the engine
        // table.
        QTest::newRow("toml: spaced header with comment") << "codex"
            << QByteArray(toml).replace("[mcp_servers.Olvane]", "[ mcp_servers . \"Olvane\" ]  # ours") << ok;
        QTest::newRow("toml: lower-case table") << "codex" << QByteArray(toml).replace("Olvane", "olvane") << ok;
        QTest::newRow("toml: escaped odd path") << "codex" << QByteArray(toml).replace("@BIN@", "@ODD_TOML@") << ok;
        // A single-quoted literal string works as the command as well as a basic string.
        QTest::newRow("toml: literal string") << "codex" << QByteArray(toml).replace("\"@BIN@\"", "'@BIN@'") << ok;
        QTest::newRow("toml: missing program") << "codex" << QByteArray(toml).replace("@BIN@", "@MISSING@") << wrong;
        QTest::newRow("toml: old name") << "codex" << QByteArray(toml).replace("@BIN@", "/x/olvane-server") << old;
        QTest::newRow("toml: no --config") << "codex" << QByteArray(toml).replace("--config", "--conf") << old;
        // Keys are read only up to the next table header, so a command in a later table leaves the
        // engine table without one (not configured), and a --config in a later table leaves it
        // without --config (old version).
        QTest::newRow("toml: command only in the next table") << "codex"
            << QByteArray("[mcp_servers.Olvane]\nenabled = true\n[mcp_servers.other]\ncommand = \"@BIN@\"\n") << none;
        QTest::newRow("toml: --config only in the next table") << "codex"
            << QByteArray("[mcp_servers.Olvane]\ncommand = \"@BIN@\"\n[mcp_servers.other]\nargs = [\"--config\"]\n") << old;
        // Text inside a triple-quoted string is never taken for a header, so this file holds no
        // engine table at all.
        QTest::newRow("toml: header inside a multi-line string") << "codex"
            << QByteArray("note = \"\"\"\n[mcp_servers.Olvane]\ncommand = \"@BIN@\" --config\n\"\"\"\n") << none;
        QTest::newRow("toml: not utf-8") << "codex" << QByteArray(toml).replace("model = \"x\"", "model = \"\xfe\"") << none;

        // The engine entry sits two spaces under a column-0 mcp_servers key, with its fields four
        // spaces deep.
        const QByteArray yaml = "model: x\nmcp_servers:\n  Olvane:\n    command: \"@BIN@\"\n    args: [\"--config\", \"/c\"]\n";
        QTest::newRow("yaml: correct") << "hermes" << yaml << ok;
        QTest::newRow("yaml: crlf") << "hermes" << QByteArray(yaml).replace("\n", "\r\n") << ok;
        // A comment in column 0 does not end the mapping it sits in.
        QTest::newRow("yaml: column-0 comment inside the mapping") << "hermes"
            << QByteArray(yaml).replace("mcp_servers:\n", "mcp_servers:\n# servers\n") << ok;
        QTest::newRow("yaml: escaped odd path") << "hermes" << QByteArray(yaml).replace("@BIN@", "@ODD_YAML@") << ok;
        QTest::newRow("yaml: lower-case key") << "hermes" << QByteArray(yaml).replace("Olvane", "olvane") << ok;
        // A key indented by four spaces is not found, and a one-line flow mapping is not read as
        // an entry.
        QTest::newRow("yaml: four-space key") << "hermes" << QByteArray(yaml).replace("  Olvane:", "    Olvane:") << none;
        QTest::newRow("yaml: inline entry") << "hermes"
            << QByteArray("mcp_servers:\n  Olvane: {command: \"@BIN@\", args: [--config, /c]}\n") << none;
        QTest::newRow("yaml: no --config") << "hermes" << QByteArray(yaml).replace("--config", "-c") << old;
        QTest::newRow("yaml: old name") << "hermes" << QByteArray(yaml).replace("@BIN@", "tavrisa-mcp") << old;
        QTest::newRow("yaml: missing program") << "hermes" << QByteArray(yaml).replace("@BIN@", "@MISSING@") << wrong;
        QTest::newRow("yaml: no command") << "hermes" << QByteArray(yaml).replace("command", "cmd") << none;
        // With the servers key written twice, once quoted, only the last mapping is read: an entry
        // in the first alone gives not configured, while an entry in the last gives configured
        // correctly.
        QTest::newRow("yaml: entry in the first of two mappings") << "hermes"
            << QByteArray(yaml).replace("mcp_servers:", "\"mcp_servers\":") + "mcp_servers:\n  other:\n    command: x\n" << none;
        QTest::newRow("yaml: entry in the last of two mappings") << "hermes"
            << "\"mcp_servers\":\n  other:\n    command: x\n" + yaml << ok;
    }
    void statusWords()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        ConnectorTestEnvironment t;
        // These folders make each client used below read as installed; detect judges a config only
        // for an installed client, which QVERIFY(status.detected) relies on.
        for (const char *folder : {".cursor", ".codex", ".hermes", ".config/opencode"})
            QDir().mkpath(t.homePath(QString::fromLatin1(folder)));
        const QString bin = t.root() + QStringLiteral("/bin/olvane-mcp");
        const QString odd = t.root() + QStringLiteral("/we\\ird \"dir\"/olvane-mcp");
        t.writeFile(bin, "#!/bin/sh\n", true);
        t.writeFile(odd, "#!/bin/sh\n", true);
        QString escaped = odd;
        // Backslashes are doubled before quotes are escaped, since the other order would double
        // the backslashes added for the quotes; we\ird "dir" becomes we\\ird \"dir\", a form read
        // the same by JSON, TOML basic strings and YAML double-quoted strings.
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
        content.replace("@BIN@", bin.toUtf8())
            .replace("@MISSING@", (t.root() + QStringLiteral("/nothing/olvane-mcp")).toUtf8())
            .replace("@ODD_JSON@", escaped.toUtf8())
            .replace("@ODD_TOML@", escaped.toUtf8())
            .replace("@ODD_YAML@", escaped.toUtf8());

        McpLocalInstaller installer(t.env);
        const ClientSpec spec = specOf(t, appId);
        // Empty content writes no file, so the installed client reports installednotconfigured.
        if (!content.isEmpty())
            t.writeFile(spec.configPath, content);
        // Rows point --config at /c, /c.toml or /c/config.toml and all expect configured
        // correctly, so the path given here need not match the one in the file.
        const QList<olvane::model::McpSetupClientStatus> statuses = installer.detect(QStringLiteral("/c/config.toml"));
        // detect reports all eight clients whether or not they are installed, so find_if always
        // finds the row's client.
        QCOMPARE(statuses.size(), 8);
        const auto status = *std::find_if(statuses.begin(), statuses.end(), [&](const auto &s) { return s.appId == appId; });
        QCOMPARE(status.configStatus, expected);
        QCOMPARE(status.alreadyConfigured, expected == QLatin1String("configuredcorrectly"));
        QCOMPARE(status.configPath, spec.configPath);
        QVERIFY(status.detected);
    }

    // A correct config alone does not count: with no desktop entry or executable, the first client
    // stays not installed and detect reports notinstalled without judging the file.
    void notInstalledClientIsNotJudged()
    {
        ConnectorTestEnvironment t;
        const QString bin = t.root() + QStringLiteral("/bin/olvane-mcp");
        t.writeFile(bin, "#!/bin/sh\n", true);
        // writeFile also creates the config folder, which by itself does not mark this client as
        // installed.
        const ClientSpec spec = specOf(t, QStringLiteral("claude-desktop"));
        t.writeFile(spec.configPath, R"({"mcpServers": {"Olvane": {"command": ")" + bin.toUtf8() + R"(", "args": ["--config", "/c"]}}})");
        const auto statuses = McpLocalInstaller(t.env).detect(QString());
        // The whole status record is compared, so both flags must be false while configPath is
        // still reported.
        QCOMPARE(statuses.at(0), (olvane::model::McpSetupClientStatus{QStringLiteral("claude-desktop"), QStringLiteral("Claude Desktop"),
                                                                       false, false, spec.configPath, QStringLiteral("notinstalled")}));
    }
};

// QTEST_GUILESS_MAIN builds a main around QCoreApplication, and the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(McpDetectionTest)
#include "tst_mcpdetection.moc"
