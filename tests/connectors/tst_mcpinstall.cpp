/*
 * Drives McpLocalInstaller's install and uninstall against real files and checks the results byte
 * for byte or through Python's own JSON, TOML and YAML readers. parseAll writes each version of a
 * file to disk and parses them all in one Python run. usersPart strips the engine entries, so
 * verifyUsersPartKept can compare the user's content before with what remains after install and
 * after removal. Further tests pin exact bytes, show that a repeated install writes nothing, list
 * refused inputs with their messages, and exercise the edit record that install hands back for
 * takeBack.
 */
#include "ConnectorTestEnvironment.h"

#include "connectors/McpLocalInstaller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

using namespace olvane::connectors;
using olvane::test::ConnectorTestEnvironment;

namespace {

// Parses a configuration with Python's own readers (duplicate keys are an error) and reports
// the document with the key order of the top level and of the servers mapping.
const QString ParseScript = QStringLiteral(R"PY(
import sys, json
fmt, key = sys.argv[1:3]
def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError('duplicate key')
    return dict(pairs)
def load(path):
    data = open(path, 'rb').read()
    if fmt == 'json':
        return json.loads(data, object_pairs_hook=no_duplicates)
    if fmt == 'toml':
        import tomllib
        return tomllib.loads(data.decode('utf-8'))
    import yaml
    class Loader(yaml.SafeLoader):
        pass
    def mapping(loader, node):
        return no_duplicates([(loader.construct_object(k, deep=True), loader.construct_object(v, deep=True)) for k, v in node.value])
    Loader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, mapping)
    return yaml.load(data, Loader=Loader) or {}
out = []
for path in sys.argv[3:]:
    try:
        doc = load(path)
    except Exception as e:
        print(path, e, file=sys.stderr)
        out.append(None)
        continue
    servers = doc.get(key)
    out.append({'doc': doc, 'top': list(doc), 'servers': list(servers) if isinstance(servers, dict) else []})
print(json.dumps(out))
)PY");

// QJsonObject keeps its keys sorted, so the file order of the top-level keys and of the servers
// mapping is carried separately in top and servers.
struct Parsed {
    QJsonObject doc;
    QStringList top;
    QStringList servers;
};

// Two app ids map to TOML and YAML; any other id is parsed as JSON.
QString formatOf(const QString &appId)
{
    if (appId == QLatin1String("codex"))
        return QStringLiteral("toml");
    if (appId == QLatin1String("hermes"))
        return QStringLiteral("yaml");
    return QStringLiteral("json");
}

// Parses several versions of a file in one run of Python (its start-up is the slow part).
QList<std::optional<Parsed>> parseAll(const ClientSpec &spec, const QList<QByteArray> &versions, const QString &folder)
{
    QStringList paths;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        // Each call writes version-0, version-1 and so on into folder, overwriting any left from
        // an earlier call.
        paths.append(folder + QStringLiteral("/version-") + QString::number(i));
        ConnectorTestEnvironment::writeFile(paths.last(), versions.at(i));
    }
    const auto result = olvane::test::runPython(ParseScript, QStringList{formatOf(spec.appId), spec.configKey} + paths);
    // Python's stderr is only logged; a file it could not load shows up as nullopt, which the
    // callers check.
    if (!result.err.isEmpty())
        qWarning("%s", result.err.constData());
    QList<std::optional<Parsed>> parsed;
    // Unparsable output gives an empty array, and at() past its end or on a Python null turns into
    // an empty object, so each of these cases becomes nullopt.
    const QJsonArray list = QJsonDocument::fromJson(result.out).array();
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const QJsonObject out = list.at(i).toObject();
        if (out.isEmpty()) {
            parsed.append(std::nullopt);
            continue;
        }
        parsed.append(Parsed{out.value(QStringLiteral("doc")).toObject(), out.value(QStringLiteral("top")).toVariant().toStringList(),
                             out.value(QStringLiteral("servers")).toVariant().toStringList()});
    }
    return parsed;
}

// The user's part of a document: everything but the engine entries (and a servers mapping
// that held nothing else).
Parsed usersPart(Parsed parsed, const QString &key)
{
    QJsonObject servers = parsed.doc.value(key).toObject();
    for (const QString &name : {QStringLiteral("Olvane"), QStringLiteral("olvane")}) {
        servers.remove(name);
        parsed.servers.removeAll(name);
    }
    // Only an object value is rewritten or dropped; any other servers value stays in doc as it
    // was.
    if (parsed.doc.value(key).isObject()) {
        if (servers.isEmpty()) {
            parsed.doc.remove(key);
            parsed.top.removeAll(key);
        } else {
            parsed.doc.insert(key, servers);
        }
    }
    return parsed;
}

ClientSpec specOf(const ClientEnvironment &env, const QString &appId)
{
    for (const ClientSpec &spec : clientSpecs(env)) {
        if (spec.appId == appId)
            return spec;
    }
    qFatal("no such client");
}

// Runs a full detect with an empty config path and returns one client's status word, or an empty
// string for an unknown id, which no comparison expects.
QString statusOf(const McpLocalInstaller &installer, const QString &appId)
{
    for (const auto &status : installer.detect(QString())) {
        if (status.appId == appId)
            return status.configStatus;
    }
    return QString();
}

} // namespace

class McpInstallTest : public QObject
{
    Q_OBJECT

    // Our executables sit in a folder whose name needs every kind of escaping.
    void prepare(ConnectorTestEnvironment &t)
    {
        // The binary path that each format writes as the command therefore needs quotes and
        // backslashes escaped, and Python must read it back unchanged.
        t.env.executablePath = t.root() + QStringLiteral("/my \"apps\\ x\"/olvane");
        // Places an executable olvane-mcp beside the executable path, the first place
        // mcpBinaryPath checks, so install finds an existing binary.
        t.writeFile(QFileInfo(t.env.executablePath).absolutePath() + QStringLiteral("/olvane-mcp"), "#!/bin/sh\n", true);
    }

    // Both sides are reduced to the user's part first, so the check passes only if nothing but the
    // engine entry changed, content and key order included.
    static void verifyUsersPartKept(const Parsed &before, const Parsed &after, const QString &key)
    {
        const Parsed mine = usersPart(before, key);
        const Parsed kept = usersPart(after, key);
        QCOMPARE(kept.doc, mine.doc);
        QCOMPARE(kept.top, mine.top);
        QCOMPARE(kept.servers, mine.servers);
    }

    // Quote, tab, backslash, control character and non-ASCII letter in the --config value all have
    // to survive each format's escaping and read back as the same string.
    const QString m_serverConfig = QStringLiteral("/srv/my \"cfg\"\t\\") + QChar(0x01) + QStringLiteral("caf\u00e9/config.toml");

private Q_SLOTS:
    void installAndRemoveKeepUserContent_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("fixture"); // empty: no file
        QTest::addColumn<QByteArray>("mustKeep");  // raw text that has to survive install and removal

        QTest::newRow("json: new file") << "cursor" << QByteArray() << QByteArray();
        // The raw 2.50 must appear in both results, so the number's spelling survives even where
        // the JSON layout is rewritten.
        QTest::newRow("json: servers around the entry") << "cursor"
            << QByteArray("{\"theme\": \"dark\", \"mcpServers\": {\"a\": {\"command\": \"a\"}, \"Olvane\": {\"command\": \"/old\"},"
                          " \"z\": {\"url\": \"http://x/y\"}}, \"zeta\": [1, 2.50, {\"k\": null}, \"\\u00e9\\/\"]}")
            << QByteArray("2.50");
        QTest::newRow("json: lower-case key keeps its place") << "cursor"
            << QByteArray("{\"mcpServers\": {\"b\": {}, \"olvane\": {\"command\": \"x\"}, \"a\": {}}}") << QByteArray();
        // Both spellings of the engine key, an escaped tab, CRLF line ends and the exponent 1e3
        // must all come through.
        QTest::newRow("json: both keys, crlf") << "claude-code"
            << QByteArray("{\r\n\"mcpServers\": {\"olvane\": {}, \"x\": {\"args\": [\"\\t\"]}, \"Olvane\": {}}, \"n\": 1e3\r\n}")
            << QByteArray("1e3");
        // With no servers key yet, install must add one and removal must drop it again to match
        // the original.
        QTest::newRow("json: no servers yet") << "windsurf" << QByteArray("{\"k\": true}") << QByteArray();
        QTest::newRow("opencode: other servers") << "opencode"
            << QByteArray("{\"$schema\": \"https://opencode.ai/config.json\", \"mcp_servers\": {\"gh\": {\"type\": \"remote\"}}}")
            << QByteArray();

        QTest::newRow("toml: new file") << "codex" << QByteArray() << QByteArray();
        // An old engine table with a sub-table and inner blank lines sits among other servers; a
        // multi-line array holds a line starting with '[' that must not be taken for a header; a
        // comment belongs to the next table; an array of tables follows.
        const QByteArray toml = "# my codex config\n"
                                "model = \"o3\"\n"
                                "\n"
                                "[mcp_servers.alpha]\n"
                                "command = \"a\"\n"
                                "args = [\n"
                                "  \"x\",\n"
                                "]\n"
                                "matrix = [\n"
                                "[3]\n"
                                "]\n"
                                "\n"
                                "[ mcp_servers.Olvane ]  # ours\n"
                                "command = \"/old/olvane-mcp\"\n"
                                "\n"
                                "args = [\"--config\", \"/old\"]\n"
                                "\n"
                                "[mcp_servers.Olvane.env]\n"
                                "KEY = \"v\"\n"
                                "\n"
                                "# beta is mine\n"
                                "[mcp_servers.beta]\n"
                                "command = 'b'\n"
                                "[[profiles]]\n"
                                "name = \"p\"\n";
        QTest::newRow("toml: servers, comments, sub-table, multi-line arrays") << "codex" << toml << QByteArray("# beta is mine\n[mcp_servers.beta]");
        QTest::newRow("toml: crlf") << "codex" << QByteArray(toml).replace("\n", "\r\n") << QByteArray("# beta is mine\r\n");
        // The file ends without a newline, so anything appended must start on a fresh line.
        QTest::newRow("toml: lower-case table, no final newline") << "codex"
            << QByteArray("[mcp_servers.olvane]\ncommand = \"x\"\n[mcp_servers.z]\ncommand = \"z\"") << QByteArray("[mcp_servers.z]");
        QTest::newRow("toml: both tables") << "codex"
            << QByteArray("[mcp_servers.Olvane]\ncommand = \"x\"\n\n[mcp_servers.olvane]\ncommand = \"y\"\n\n[other]\nk = 1\n")
            << QByteArray("[other]\nk = 1\n");

        QTest::newRow("yaml: new file") << "hermes" << QByteArray() << QByteArray();
        // Without a servers mapping, removal must leave model: x as the whole remaining document.
        QTest::newRow("yaml: no servers mapping") << "hermes" << QByteArray("model: x\n") << QByteArray("model: x\n");
        // A comment after the key, a column-0 comment inside the mapping, a blank line inside the
        // old entry, an indented comment before the next server and a nested mapping must all be
        // handled.
        const QByteArray yaml = "# hermes\n"
                                "model: x\n"
                                "mcp_servers:  # mine\n"
                                "# my servers\n"
                                "  alpha:\n"
                                "    command: a\n"
                                "  Olvane:\n"
                                "    command: \"/old/olvane-mcp\"\n"
                                "\n"
                                "    args: [\"--config\", \"/old\"]\n"
                                "  # beta below\n"
                                "  beta:\n"
                                "    command: b\n"
                                "    env:\n"
                                "      K: v\n"
                                "other:\n"
                                "  k: v\n";
        QTest::newRow("yaml: servers, comments, blank line inside the entry") << "hermes" << yaml << QByteArray("  # beta below\n  beta:");
        QTest::newRow("yaml: crlf") << "hermes" << QByteArray(yaml).replace("\n", "\r\n") << QByteArray("  # beta below\r\n");
        QTest::newRow("yaml: lower-case and upper-case keys") << "hermes"
            << QByteArray("mcp_servers:\n  olvane:\n    command: x\n  z:\n    command: z\n  Olvane:\n    command: y\n")
            << QByteArray("  z:\n    command: z\n");
        // The byte order mark has to stay at the very start of the file.
        QTest::newRow("yaml: byte order mark") << "hermes"
            << QByteArray("\xEF\xBB\xBFmcp_servers:\n  a:\n    command: a\n") << QByteArray("\xEF\xBB\xBFmcp_servers:\n");
        // Removing the only entry also removes the servers key, leaving model: x.
        QTest::newRow("yaml: only the engine entry") << "hermes"
            << QByteArray("model: x\n\nmcp_servers:\n  Olvane:\n    command: x\n") << QByteArray("model: x\n");
    }
    void installAndRemoveKeepUserContent()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, fixture);
        QFETCH(QByteArray, mustKeep);
        ConnectorTestEnvironment t;
        prepare(t);
        McpLocalInstaller installer(t.env);
        const ClientSpec spec = specOf(t.env, appId);
        const bool existed = !fixture.isEmpty();
        if (existed) {
            t.writeFile(spec.configPath, fixture);
            // The unusual permissions set here must carry over to the rewritten file, which the
            // check after install confirms.
            QFile::setPermissions(spec.configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        }

        // install returns an optional error, so has_value() being false means success.
        QCOMPARE(installer.install(appId, m_serverConfig).has_value(), false);
        const QByteArray installed = t.readFile(spec.configPath);
        QVERIFY(installed.contains(mustKeep));
        QCOMPARE(statusOf(installer, appId), McpStatus::ConfiguredCorrectly);
        if (existed) {
            // Exactly one backup is made, holding the original bytes; backupsOf gives names
            // relative to the config file's folder.
            const QStringList backups = t.backupsOf(spec.configPath);
            QCOMPARE(backups.size(), 1);
            QCOMPARE(t.readFile(QFileInfo(spec.configPath).dir().filePath(backups.first())), fixture);
            QCOMPARE(QFileInfo(spec.configPath).permissions() & 0x7077,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        } else {
            QVERIFY(t.backupsOf(spec.configPath).isEmpty());
            // A newly created file must not open with a blank line.
            QVERIFY(!installed.startsWith('\n'));
        }

        // A second install changes nothing and makes no backup.
        const QStringList backupsBefore = t.backupsOf(spec.configPath);
        QCOMPARE(installer.install(appId, m_serverConfig).has_value(), false);
        QCOMPARE(t.readFile(spec.configPath), installed);
        QCOMPARE(t.backupsOf(spec.configPath), backupsBefore);

        QCOMPARE(installer.uninstall(appId).has_value(), false);
        const QByteArray removed = t.readFile(spec.configPath);
        QVERIFY(removed.contains(mustKeep));
        // The client's folder still exists after removal, so the status drops back to
        // installed-not-configured.
        QCOMPARE(statusOf(installer, appId), McpStatus::InstalledNotConfigured);

        // The baseline for a new file is an empty document in each format: {} for JSON, empty text
        // for TOML and YAML.
        const QByteArray emptyDocument = formatOf(appId) == QLatin1String("json") ? "{}" : "";
        // One Python run parses the original, the installed and the removed versions together.
        const auto parsed = parseAll(spec, {existed ? fixture : emptyDocument, installed, removed}, t.root());
        QVERIFY(parsed.at(0));
        QVERIFY2(parsed.at(1), installed.constData());
        QVERIFY2(parsed.at(2), removed.constData());
        const Parsed &afterInstall = *parsed.at(1);
        const Parsed &afterRemoval = *parsed.at(2);
        // JSON entries also carry an empty env, except that the OpenCode format gets "type":
        // "stdio" in its place.
        QJsonObject expected{{QStringLiteral("command"), installer.mcpBinaryPath()},
                             {QStringLiteral("args"), QJsonArray{QStringLiteral("--config"), m_serverConfig}}};
        if (formatOf(appId) == QLatin1String("json"))
            expected.insert(spec.format == ConfigFormat::OpenCode ? QStringLiteral("type") : QStringLiteral("env"),
                            spec.format == ConfigFormat::OpenCode ? QJsonValue(QStringLiteral("stdio")) : QJsonValue(QJsonObject()));
        // Only the exact-case entry is checked, and the lower-case one must be gone after install,
        // so install replaces a lower-case entry rather than adding beside it.
        QCOMPARE(afterInstall.doc.value(spec.configKey).toObject().value(QStringLiteral("Olvane")).toObject(), expected);
        QVERIFY(!afterInstall.servers.contains(QStringLiteral("olvane")));
        QVERIFY(!afterRemoval.servers.contains(QStringLiteral("Olvane")));
        QVERIFY(!afterRemoval.servers.contains(QStringLiteral("olvane")));
        verifyUsersPartKept(*parsed.at(0), afterInstall, spec.configKey);
        verifyUsersPartKept(*parsed.at(0), afterRemoval, spec.configKey);
    }

    // Each row gives the full file bytes after install and after removal; @BIN@ is swapped for the
    // real binary path before comparing.
    void exactBytes_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("fixture");
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("removed");
        QTest::newRow("toml: new file") << "codex" << QByteArray()
            << QByteArray("[mcp_servers.Olvane]\ncommand = \"@BIN@\"\nargs = [\"--config\", \"/c/config.toml\"]\n") << QByteArray();
        // Trailing blank lines collapse so exactly one blank line separates the old content from
        // the new table, and removal trims back to one final newline: three newlines become one.
        QTest::newRow("toml: appended after one blank line") << "codex" << QByteArray("model = \"o3\"\n\n\n")
            << QByteArray("model = \"o3\"\n\n[mcp_servers.Olvane]\ncommand = \"@BIN@\"\nargs = [\"--config\", \"/c/config.toml\"]\n")
            << QByteArray("model = \"o3\"\n");
        // Lines added to a CRLF file use CRLF as well.
        QTest::newRow("toml: crlf kept") << "codex" << QByteArray("a = 1\r\n")
            << QByteArray("a = 1\r\n\r\n[mcp_servers.Olvane]\r\ncommand = \"@BIN@\"\r\nargs = [\"--config\", \"/c/config.toml\"]\r\n")
            << QByteArray("a = 1\r\n");
        QTest::newRow("yaml: new file") << "hermes" << QByteArray()
            << QByteArray("mcp_servers:\n  Olvane:\n    command: \"@BIN@\"\n    args: [\"--config\", \"/c/config.toml\"]\n")
            << QByteArray();
        // The new entry goes first in an existing mapping, above the user's children.
        QTest::newRow("yaml: first child of the mapping") << "hermes" << QByteArray("mcp_servers:\n  a:\n    command: a\n")
            << QByteArray("mcp_servers:\n  Olvane:\n    command: \"@BIN@\"\n    args: [\"--config\", \"/c/config.toml\"]\n"
                          "  a:\n    command: a\n")
            << QByteArray("mcp_servers:\n  a:\n    command: a\n");
        // A servers key followed straight by a column-0 key is an empty mapping; the entry goes
        // right under it, and removal gives back the original bytes, empty key included.
        QTest::newRow("yaml: servers key stays while indented lines follow") << "hermes"
            << QByteArray("x: 1\n\nmcp_servers:\nother:\n  k: v\n")
            << QByteArray("x: 1\n\nmcp_servers:\n  Olvane:\n    command: \"@BIN@\"\n    args: [\"--config\", \"/c/config.toml\"]\n"
                          "other:\n  k: v\n")
            << QByteArray("x: 1\n\nmcp_servers:\nother:\n  k: v\n");
        // JSON is rewritten with two-space indentation and no final newline, but key order and the
        // unescaped slash in "x/y" are kept; the new entry goes last in servers with command, args
        // and env in that order.
        QTest::newRow("json: order kept, no final newline") << "cursor"
            << QByteArray("{\"z\":1,\"mcpServers\":{\"b\":{}},\"a\":\"x/y\"}\n")
            << QByteArray("{\n  \"z\": 1,\n  \"mcpServers\": {\n    \"b\": {},\n    \"Olvane\": {\n      \"command\": \"@BIN@\",\n"
                          "      \"args\": [\n        \"--config\",\n        \"/c/config.toml\"\n      ],\n      \"env\": {}\n    }\n"
                          "  },\n  \"a\": \"x/y\"\n}")
            << QByteArray("{\n  \"z\": 1,\n  \"mcpServers\": {\n    \"b\": {}\n  },\n  \"a\": \"x/y\"\n}");
    }
    void exactBytes()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, fixture);
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, removed);
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        // The binary must exist first, since install refuses when it is missing.
        t.writeFile(installer.mcpBinaryPath(), "#!/bin/sh\n", true);
        const ClientSpec spec = specOf(t.env, appId);
        if (!fixture.isEmpty())
            t.writeFile(spec.configPath, fixture);
        QVERIFY(!installer.install(appId, QStringLiteral("/c/config.toml")));
        // replace changes installed in place, so the same bytes feed the comparison.
        QCOMPARE(t.readFile(spec.configPath), installed.replace("@BIN@", installer.mcpBinaryPath().toUtf8()));
        QVERIFY(!installer.uninstall(appId));
        QCOMPARE(t.readFile(spec.configPath), removed);
    }

    // Install, install again, remove. The second install must find nothing to change (no write,
    // no backup); removal gives back `removed` (null: the original bytes).
    void repeatedInstallsAndRemoval_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("fixture");
        QTest::addColumn<QByteArray>("removed");
        // A null QByteArray means removal gives back the fixture exactly; QByteArray("") is empty
        // but not null, so a row holding "" expects an empty file instead.
        const QByteArray original;
        // Removing an old entry that follows a blank line drops that blank line as well.
        QTest::newRow("yaml: old entry last, after a blank line") << "hermes"
            << QByteArray("mcp_servers:\n  github:\n    command: npx\n\n  olvane:\n    command: old\n")
            << QByteArray("mcp_servers:\n  github:\n    command: npx\n");
        QTest::newRow("yaml: old entry after a blank line under the key") << "hermes"
            << QByteArray("mcp_servers:\n\n  Olvane:\n    command: \"/old/olvane-mcp\"\n") << QByteArray("");
        // A last line ending in a bare CR comes back ending in CRLF after the round trip rather
        // than byte for byte.
        QTest::newRow("yaml: last line ends in a lone CR") << "hermes" << QByteArray("model: m\r") << QByteArray("model: m\r\n");
        QTest::newRow("yaml: lone CR after LF lines") << "hermes" << QByteArray("a: 1\nmodel: m\r") << QByteArray("a: 1\nmodel: m\r\n");
        QTest::newRow("yaml: no servers yet") << "hermes" << QByteArray("model: m\n") << original;
        QTest::newRow("yaml: other servers") << "hermes" << QByteArray("mcp_servers:\n  github:\n    command: npx\n") << original;
        QTest::newRow("toml: last line ends in a lone CR") << "codex" << QByteArray("model = \"m\"\r")
            << QByteArray("model = \"m\"\r\n");
        QTest::newRow("toml: lone CR after LF lines") << "codex" << QByteArray("a = 1\nmodel = \"m\"\r")
            << QByteArray("a = 1\nmodel = \"m\"\r\n");
        QTest::newRow("toml: removal gives back the file") << "codex" << QByteArray("model = \"m\"\n") << original;
        QTest::newRow("toml: other servers") << "codex" << QByteArray("[mcp_servers.github]\ncommand = \"npx\"\n") << original;
        QTest::newRow("toml: crlf") << "codex" << QByteArray("model = \"m\"\r\n\r\n[x]\r\n") << original;
        // A null servers value is treated as absent: install makes it an object, and removal
        // leaves an empty object in rewritten JSON.
        QTest::newRow("json: null servers are absent") << "cursor" << QByteArray("{\"mcpServers\": null, \"a\": 1}")
            << QByteArray("{\n  \"mcpServers\": {},\n  \"a\": 1\n}");
        QTest::newRow("opencode: null servers are absent") << "opencode" << QByteArray("{\"mcp_servers\": null}")
            << QByteArray("{\n  \"mcp_servers\": {}\n}");
    }
    void repeatedInstallsAndRemoval()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, fixture);
        QFETCH(QByteArray, removed);
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        t.writeFile(installer.mcpBinaryPath(), "#!/bin/sh\n", true);
        const ClientSpec spec = specOf(t.env, appId);
        t.writeFile(spec.configPath, fixture);

        const auto error = installer.install(appId, QStringLiteral("/c/config.toml"));
        QVERIFY2(!error, error ? qPrintable(error->description()) : "");
        QCOMPARE(statusOf(installer, appId), McpStatus::ConfiguredCorrectly);
        const QByteArray installed = t.readFile(spec.configPath);
        const auto parsed = parseAll(spec, {installed}, t.root());
        QVERIFY2(parsed.at(0), installed.constData());
        QVERIFY(parsed.at(0)->servers.contains(QStringLiteral("Olvane")));
        // Exactly one backup is made by the first install.
        QCOMPARE(t.backupsOf(spec.configPath).size(), 1);

        // Back-dated, so a rewrite of the same bytes within this second still shows.
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        {
            // setFileTime works only on an open file; the inner scope closes it again before the
            // second install.
            QFile file(spec.configPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        }
        QVERIFY(!installer.install(appId, QStringLiteral("/c/config.toml")));
        QCOMPARE(t.readFile(spec.configPath), installed);
        // An unchanged modification time shows the second install did not write, even the same
        // bytes.
        QCOMPARE(QFileInfo(spec.configPath).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
        QCOMPARE(t.backupsOf(spec.configPath).size(), 1);

        QVERIFY(!installer.uninstall(appId));
        QCOMPARE(t.readFile(spec.configPath), removed.isNull() ? fixture : removed);
    }

    // Each row gives an input the installer must refuse and a piece of the expected message;
    // @PATH@ stands for the config path.
    void refusals_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QByteArray>("fixture"); // "<folder>" / "<fifo>": a folder or a named pipe stands where the file should be
        QTest::addColumn<QString>("reason");
        // Comments, a top-level array and invalid UTF-8 all lead to the same JSON refusal.
        QTest::newRow("json: comments") << "cursor" << QByteArray("// mine\n{\"mcpServers\": {}}") << "not a valid JSON object";
        QTest::newRow("json: top-level array") << "cursor" << QByteArray("[1]") << "not a valid JSON object";
        QTest::newRow("json: not utf-8") << "cursor" << QByteArray("{\"a\": \"\xff\"}") << "not a valid JSON object";
        QTest::newRow("json: servers not an object") << "cursor" << QByteArray("{\"mcpServers\": [\"mine\"]}") << "mcpServers is not an object";
        QTest::newRow("json: unreadable") << "cursor" << QByteArray("<folder>") << "cannot be read";
        QTest::newRow("toml: not utf-8") << "codex" << QByteArray("a = \"\xfe\"\n") << "not UTF-8";
        QTest::newRow("toml: unreadable") << "codex" << QByteArray("<folder>") << "cannot be read";
        // TOML servers written inline, as dotted keys or as an inline entry are refused rather
        // than edited.
        QTest::newRow("toml: inline servers") << "codex" << QByteArray("mcp_servers = { a = { command = \"a\" } }\n") << "defined inline";
        QTest::newRow("toml: inline entry") << "codex" << QByteArray("[mcp_servers]\nOlvane = { command = \"x\" }\n") << "dotted keys or an inline table";
        QTest::newRow("toml: dotted entry") << "codex" << QByteArray("mcp_servers.Olvane.command = \"x\"\n") << "dotted keys or an inline table";
        QTest::newRow("yaml: not utf-8") << "hermes" << QByteArray("a: \xfe\n") << "not UTF-8";
        QTest::newRow("yaml: unreadable") << "hermes" << QByteArray("<folder>") << "cannot be read";
        QTest::newRow("yaml: named pipe") << "hermes" << QByteArray("<fifo>") << "cannot be read (it is not a regular file)";
        QTest::newRow("json: named pipe") << "cursor" << QByteArray("<fifo>") << "cannot be read (it is not a regular file)";
        QTest::newRow("yaml: inline servers") << "hermes" << QByteArray("mcp_servers: {}\n")
            << "mcp_servers is defined inline in @PATH@. Remove the inline definition (or edit it manually) so Olvane can add its entry.";
        QTest::newRow("yaml: four-space children") << "hermes" << QByteArray("mcp_servers:\n    a:\n      command: a\n")
            << "not indented by two spaces, so Olvane cannot add its entry safely. Add the Olvane entry by hand with the manual configuration snippet";
        QTest::newRow("yaml: crlf four-space children") << "hermes" << QByteArray("mcp_servers:\r\n    a:\r\n      command: a\r\n")
            << "not indented by two spaces";
        QTest::newRow("yaml: sequence children") << "hermes" << QByteArray("mcp_servers:\n  - a\n") << "not indented by two spaces";
        QTest::newRow("yaml: inline entry") << "hermes" << QByteArray("mcp_servers:\n  Olvane: {command: x}\n") << "is written on one line";
        // Detection reads the last of two servers mappings, but install refuses the file outright.
        QTest::newRow("yaml: servers key twice, quoted and plain") << "hermes"
            << QByteArray("\"mcp_servers\":\n  a:\n    command: a\nmcp_servers:\n  b:\n    command: b\n")
            << "mcp_servers is written more than once in @PATH@. Add the Olvane entry by hand with the manual configuration snippet";
        // The message counts lines from one and names where the unclosed value starts, here the
        // array on the second line.
        QTest::newRow("toml: ends inside an open array") << "codex" << QByteArray("model = \"m\"\na = [\n")
            << "line 2 starts a value that is never closed";
        QTest::newRow("toml: ends inside a multi-line string") << "codex" << QByteArray("a = \"\"\"\n[mcp_servers.x]\n")
            << "line 1 starts a value that is never closed";
    }
    void refusals()
    {
        QFETCH(QString, appId);
        QFETCH(QByteArray, fixture);
        QFETCH(QString, reason);
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        t.writeFile(installer.mcpBinaryPath(), "#!/bin/sh\n", true);
        const ClientSpec spec = specOf(t.env, appId);
        // Folder and pipe rows have no bytes to read back afterwards, so the content check below
        // is skipped for them.
        const bool special = fixture.startsWith('<');
        if (fixture == "<folder>") {
            QDir().mkpath(spec.configPath);
        } else if (fixture == "<fifo>") {
            QDir().mkpath(QFileInfo(spec.configPath).absolutePath());
            // mkfifo returns 0 on success, creating the pipe with owner read and write.
            QCOMPARE(::mkfifo(QFile::encodeName(spec.configPath).constData(), 0600), 0);
        } else {
            t.writeFile(spec.configPath, fixture);
        }

        const auto error = installer.install(appId, QStringLiteral("/c/config.toml"));
        QVERIFY(error);
        QVERIFY2(error->description().startsWith(QStringLiteral("Could not write config at ") + spec.configPath + QStringLiteral(": ")),
                 qPrintable(error->description()));
        QVERIFY2(error->description().contains(reason.replace(QLatin1String("@PATH@"), spec.configPath)), qPrintable(error->description()));
        // A refused file keeps its bytes and gets no backup.
        if (!special)
            QCOMPARE(t.readFile(spec.configPath), fixture);
        QVERIFY(t.backupsOf(spec.configPath).isEmpty());
    }

    void errorsBeforeAnyFileIsTouched()
    {
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        // No binary exists here, yet the unknown id is reported, so the id is checked before the
        // binary; ids are case-sensitive, so "Cursor" is refused too.
        const auto unknown = installer.install(QStringLiteral("vim"), QString());
        QVERIFY(unknown);
        QCOMPARE(unknown->description(), QStringLiteral("Unknown app id: vim"));
        QCOMPARE(installer.uninstall(QStringLiteral("Cursor"))->description(), QStringLiteral("Unknown app id: Cursor"));

        const auto missing = installer.install(QStringLiteral("cursor"), QStringLiteral("/c"));
        QVERIFY(missing);
        QCOMPARE(missing->description(), QStringLiteral("MCP binary not found at ") + installer.mcpBinaryPath()
                                             + QStringLiteral(". Try reinstalling Olvane."));
        // The client's folder was never created, so the binary check comes before any write.
        QVERIFY(!QFileInfo::exists(t.homePath(QStringLiteral(".cursor"))));
    }

    void failedRemovalWriteIsReported_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::newRow("json") << "cursor";
        QTest::newRow("toml") << "codex";
        QTest::newRow("yaml") << "hermes";
    }
    void failedRemovalWriteIsReported()
    {
        QFETCH(QString, appId);
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        t.writeFile(installer.mcpBinaryPath(), "#!/bin/sh\n", true);
        QVERIFY(!installer.install(appId, QStringLiteral("/c")));
        const QString configPath = specOf(t.env, appId).configPath;
        const QByteArray content = t.readFile(configPath);
        // Once the helper has written the file in its unreplaceable form, uninstall must fail with
        // the write prefix, keep the bytes and leave the status configured correctly.
        t.writeUnreplaceableFile(configPath, content);
        const auto error = installer.uninstall(appId);
        QVERIFY(error);
        QVERIFY2(error->description().startsWith(QStringLiteral("Could not write config at ") + configPath + QStringLiteral(": ")),
                 qPrintable(error->description()));
        QCOMPARE(t.readFile(configPath), content);
        QCOMPARE(statusOf(installer, appId), McpStatus::ConfiguredCorrectly);
    }

    // What an install wrote can be taken back while the file holds it: a file the install created
    // goes again; one changed since is left as it is; a file the install left alone has nothing
    // to take back.
    void installTakenBack()
    {
        ConnectorTestEnvironment t;
        McpLocalInstaller installer(t.env);
        t.writeFile(installer.mcpBinaryPath(), "#!/bin/sh\n", true);
        const QString appId = QStringLiteral("cursor");
        const QString path = specOf(t.env, appId).configPath;
        std::optional<ConfigFileEdit> written;
        // A successful install that wrote the file fills written with a ConfigFileEdit for
        // takeBack.
        QVERIFY(!installer.install(appId, QStringLiteral("/c"), &written));
        QVERIFY(written);
        // takeBack returns nullopt on success, and a file the install created is deleted.
        QCOMPARE(written->takeBack(), std::nullopt);
        QVERIFY(!QFileInfo::exists(path));

        QVERIFY(!installer.install(appId, QStringLiteral("/c"), &written));
        const QByteArray installed = t.readFile(path);
        t.writeFile(path, installed + "\n");
        // A file changed since the install is left as it is, and takeBack explains why.
        QCOMPARE(written->takeBack(), QStringLiteral("the file was changed since, so Olvane leaves it as it is"));
        QCOMPARE(t.readFile(path), installed + "\n");

        // The first of these installs writes again, while the second finds nothing to change and
        // resets written to nullopt, leaving nothing to take back.
        QVERIFY(!installer.install(appId, QStringLiteral("/c"), &written));
        QVERIFY(!installer.install(appId, QStringLiteral("/c"), &written));
        QCOMPARE(written, std::nullopt);
    }
};

// QTEST_GUILESS_MAIN builds a main around QCoreApplication, and the moc include serves the
// Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(McpInstallTest)
#include "tst_mcpinstall.moc"
