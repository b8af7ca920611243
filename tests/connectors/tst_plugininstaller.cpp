/*
 * Tests PluginLocalInstaller by replacing the command-line binary with a shell helper, then
 * checking what install and uninstall leave in a temporary home folder. The helper records its
 * arguments and writes a small package into the folder given after --out. Each test builds a
 * Setup, which owns the environment, a scratch temp folder and an installer bound to both;
 * Setup::install runs the installer's coroutine to completion. For the "codex" app id the
 * installer copies the package home and edits a JSON marketplace file. For "cursor" it only copies
 * the package, and other ids change nothing. Failure cases check that the temp folder ends empty,
 * the earlier package is back and the marketplace is untouched.
 */
#include "ConnectorTestEnvironment.h"

#include "connectors/HooksLocalInstaller.h"
#include "connectors/PluginLocalInstaller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace olvane::connectors;
using namespace std::chrono_literals;
using olvane::test::ConnectorTestEnvironment;

namespace {

// Records its arguments, then exports a small package (a file, a folder and a relative link)
// into the folder given after --out.
QByteArray exportingHelper(const QString &argsFile)
{
    // The script writes each argument on its own line to argsFile and scans the arguments for the
    // value after --out. It then creates olvane/skills, an olvane/plugin.json holding "plugin" and
    // a relative symlink olvane/link to plugin.json; the && chain stops at the first step that
    // fails. argsFile is spliced inside single quotes, so a path containing a quote would break
    // the script.
    return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n"
           "out=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --out ] && out=$2; shift; done\n"
           "mkdir -p \"$out/olvane/skills\" && printf plugin > \"$out/olvane/plugin.json\" && ln -s plugin.json \"$out/olvane/link\"\n";
}

// Everything in a folder, hidden entries included.
QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed so that a leftover dot-file from a staging copy or backup shows up
    // in the comparisons. NoDotAndDotDot drops "." and "..", so an empty folder yields an empty
    // list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The entry the installer is expected to add for its plugin. It is compared only after parsing
// into a QJsonObject, so key order and spacing here do not matter.
const QByteArray OurEntry = R"({"category": "Productivity", "interface": {"displayName": "Olvane"}, "name": "olvane",
    "policy": {"authentication": "ON_INSTALL", "installation": "AVAILABLE"}, "source": {"path": "./.codex/plugins/olvane", "source": "local"}})";

} // namespace

class PluginInstallerTest : public QObject
{
    Q_OBJECT

    struct Setup {
        // Members are initialised in declaration order, so t must stay first: tempDir, argsFile
        // and installer all read t.root() or t.env.
        ConnectorTestEnvironment t;
        QString tempDir = t.root() + QStringLiteral("/tmp");
        QString argsFile = t.root() + QStringLiteral("/args");
        // The installer is handed tempDir as its scratch folder; the tests expect every export
        // folder to appear and vanish there.
        PluginLocalInstaller installer{t.env, tempDir};

        explicit Setup(const QByteArray &helper = {})
        {
            // The scratch folder must exist before an install; tempIsEmpty later proves nothing
            // was left in it.
            QDir().mkpath(tempDir);
            t.writeFile(HooksLocalInstaller(t.env).cliBinaryPath(), helper.isEmpty() ? exportingHelper(argsFile) : helper, true);
        }
        std::optional<PluginInstallError> install(const QString &appId)
        {
            // waitFor runs an event loop until the task completes. std::nullopt means the install
            // succeeded; otherwise the error describes the failure. The config path is passed
            // through to the helper unchanged.
            return QCoro::waitFor(installer.install(appId, QStringLiteral("/c/config.toml")));
        }
        bool tempIsEmpty() const { return QDir(tempDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    };

private Q_SLOTS:
    void codexInstallCreatesPackageAndMarketplace()
    {
        Setup s;
        QCOMPARE(s.install(QStringLiteral("codex")), std::nullopt);

        const QStringList args = QString::fromUtf8(s.t.readFile(s.argsFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Eight arguments in total: plugin, export, --variant, local, --out, the export folder,
        // --config and the config path.
        QCOMPARE(args.size(), 8);
        QCOMPARE(args.mid(0, 5), (QStringList{QStringLiteral("plugin"), QStringLiteral("export"), QStringLiteral("--variant"),
                                              QStringLiteral("local"), QStringLiteral("--out")}));
        // The export folder must sit directly in tempDir, named olvane-plugin-install- followed by
        // an uppercase UUID. Both ends of the pattern are anchored, so a nested path or a
        // different name fails.
        QVERIFY(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(s.tempDir)
                                   + QStringLiteral("/olvane-plugin-install-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(args.at(5)).hasMatch());
        QCOMPARE(args.mid(6), (QStringList{QStringLiteral("--config"), QStringLiteral("/c/config.toml")}));
        // The export folder is deleted after a successful copy.
        QVERIFY(s.tempIsEmpty());

        const QString package = s.t.homePath(QStringLiteral(".codex/plugins/olvane"));
        QCOMPARE(s.t.readFile(package + QStringLiteral("/plugin.json")), QByteArray("plugin"));
        QVERIFY(QFileInfo(package + QStringLiteral("/skills")).isDir());
        // symLinkTarget resolves the link to an absolute path. The copy therefore kept the link as
        // a link, relative to the copied package rather than the deleted export folder.
        QCOMPARE(QFileInfo(package + QStringLiteral("/link")).symLinkTarget(), package + QStringLiteral("/plugin.json"));

        const QString marketplace = s.installer.marketplacePath();
        // The exact bytes of a newly created marketplace: name "personal", two-space indentation,
        // keys in sorted order, slashes written as \/ and no trailing newline.
        QCOMPARE(s.t.readFile(marketplace),
                 QByteArray("{\n  \"name\": \"personal\",\n  \"plugins\": [\n    {\n      \"category\": \"Productivity\",\n"
                            "      \"interface\": {\n        \"displayName\": \"Olvane\"\n      },\n      \"name\": \"olvane\",\n"
                            "      \"policy\": {\n        \"authentication\": \"ON_INSTALL\",\n        \"installation\": \"AVAILABLE\"\n      },\n"
                            "      \"source\": {\n        \"path\": \".\\/.codex\\/plugins\\/olvane\",\n        \"source\": \"local\"\n"
                            "      }\n    }\n  ]\n}"));
        // With no marketplace present beforehand, there is nothing to back up.
        QVERIFY(!QFileInfo::exists(marketplace + QStringLiteral(".bak")));

        s.installer.uninstall(QStringLiteral("codex"));
        QVERIFY(!QFileInfo::exists(package));
        // Uninstall removes only the plugin's entry; the file stays, with an empty plugins list.
        QCOMPARE(QJsonDocument::fromJson(s.t.readFile(marketplace)).object(),
                 QJsonObject({{QStringLiteral("name"), QStringLiteral("personal")}, {QStringLiteral("plugins"), QJsonArray()}}));
    }

    void marketplaceKeepsOtherPlugins()
    {
        Setup s;
        const QString marketplace = s.installer.marketplacePath();
        // This file already has an "olvane" entry with a different category, an unrelated "git"
        // entry, an extra top-level key and no "name" key.
        const QByteArray original = R"({"plugins": [{"name": "olvane", "category": "Mine"}, {"name": "git", "x": [1, 2]}], "owner": {"n": "me"}})";
        s.t.writeFile(marketplace, original);

        QCOMPARE(s.install(QStringLiteral("codex")), std::nullopt);
        // A second install must replace the plugin's entry and package rather than add to them.
        QCOMPARE(s.install(QStringLiteral("codex")), std::nullopt);
        const QJsonObject written = QJsonDocument::fromJson(s.t.readFile(marketplace)).object();
        QCOMPARE(written.value(QStringLiteral("owner")).toObject(), QJsonObject({{QStringLiteral("n"), QStringLiteral("me")}}));
        // The older "olvane" entry is dropped, the other plugin keeps its place and contents, and
        // the new entry is appended last. "owner" survives, and no "name" key is added to an
        // existing file.
        QCOMPARE(written.value(QStringLiteral("plugins")).toArray(),
                 QJsonArray({QJsonDocument::fromJson(R"({"name": "git", "x": [1, 2]})").object(), QJsonDocument::fromJson(OurEntry).object()}));
        QCOMPARE(s.t.readFile(marketplace + QStringLiteral(".bak")), original); // the first backup stays
        // The second install replaced the first one's package and left nothing beside it.
        QCOMPARE(entriesOf(s.t.homePath(QStringLiteral(".codex/plugins"))), QStringList{QStringLiteral("olvane")});

        s.installer.uninstall(QStringLiteral("codex"));
        // After removal only the "git" entry remains.
        QCOMPARE(QJsonDocument::fromJson(s.t.readFile(marketplace)).object().value(QStringLiteral("plugins")).toArray().size(), 1);
    }

    // A Codex install whose plugin the marketplace does not list afterwards fails and says which
    // file and why; the marketplace is neither changed nor backed up, on install and on removal,
    // and the earlier package is back in its place.
    void marketplaceNotWrittenFailsTheInstall_data()
    {
        // <folder>: a folder in its place; <blocked>: a file in its folder's place; <refused>: the
        // bytes after it in a file the disk will not replace
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // @ for the home folder; empty: the disk's own words
        // The suffix shared by every failure in which the file exists but its contents are
        // rejected.
        const QString untouched = QStringLiteral(", so Olvane leaves it untouched. Fix it and try again");
        const QString notPlugins = QStringLiteral("\"plugins\" is not a list of objects") + untouched;
        const QString notJson = QStringLiteral("the file is not a valid JSON object") + untouched;
        // One non-object item is enough to reject the whole file; the installer does not skip it.
        QTest::newRow("string among plugins") << QByteArray(R"({"plugins": [{"name": "a"}, "b"]})") << notPlugins;
        // A missing "plugins" key is rejected like a wrong-typed one, rather than being created.
        QTest::newRow("no plugins") << QByteArray(R"({"name": "personal"})") << notPlugins;
        // Comments are not accepted as JSON here.
        QTest::newRow("comments") << QByteArray("// mine\n{\"plugins\": []}") << notJson;
        // The lone 0xff byte makes the text invalid UTF-8.
        QTest::newRow("not utf-8") << QByteArray("{\"plugins\": [], \"n\": \"\xff\"}") << notJson;
        QTest::newRow("a folder") << QByteArray("<folder>") << QStringLiteral("the file cannot be read (it is a folder)") + untouched;
        QTest::newRow("folder blocked") << QByteArray("<blocked>") << QStringLiteral("cannot create the folder @/.agents/plugins");
        // The marker's reason is left empty because the message comes from the file system; only
        // the prefix and a non-empty remainder are checked.
        QTest::newRow("rewrite refused") << QByteArray(R"(<refused>{"name": "personal", "plugins": []})") << QString();
    }
    void marketplaceNotWrittenFailsTheInstall()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        Setup s;
        const QString marketplace = s.installer.marketplacePath();
        const QString folder = QFileInfo(marketplace).absolutePath();
        // The "codex" destination is the package folder whose earlier contents must survive each
        // failure.
        const QString package = *s.installer.destinationFor(QStringLiteral("codex"));
        s.t.writeFile(package + QStringLiteral("/plugin.json"), "earlier");
        if (content == "<folder>") {
            QVERIFY(QDir().mkpath(marketplace));
        } else if (content == "<blocked>") {
            s.t.writeFile(folder, "in the way");
        } else if (content.startsWith("<refused>")) {
            // Strip the marker so that the file holds only the JSON after it.
            content.remove(0, qsizetype(strlen("<refused>")));
            s.t.writeUnreplaceableFile(marketplace, content);
        } else {
            s.t.writeFile(marketplace, content);
        }

        const std::optional<PluginInstallError> error = s.install(QStringLiteral("codex"));
        QVERIFY(error);
        QCOMPARE(error->kind, PluginInstallError::Kind::RegisterFailed);
        // Every case shares this prefix: the marketplace path, then ": ".
        const QString described = QStringLiteral("Could not register the plugin: ") + marketplace + QStringLiteral(": ");
        if (reason.isEmpty())
            QVERIFY2(error->description().startsWith(described) && error->description().size() > described.size(),
                     qPrintable(error->description()));
        else
            QCOMPARE(error->description(), described + reason.replace(u'@', s.t.env.home));
        QVERIFY(s.tempIsEmpty());
        QVERIFY(!QFileInfo::exists(marketplace + QStringLiteral(".bak")));
        QCOMPARE(s.t.readFile(package + QStringLiteral("/plugin.json")), QByteArray("earlier"));
        // The earlier package holds only its own file, and no staging or backup folder sits beside
        // it.
        QCOMPARE(entriesOf(package), QStringList{QStringLiteral("plugin.json")});
        QCOMPARE(entriesOf(QFileInfo(package).path()), QStringList{QStringLiteral("olvane")});
        // The marker cases leave no regular file content to compare.
        if (content.startsWith('<'))
            return;
        // Even a rejected file is left byte for byte, on install and again on uninstall.
        QCOMPARE(s.t.readFile(marketplace), content);
        s.installer.uninstall(QStringLiteral("codex"));
        QCOMPARE(s.t.readFile(marketplace), content);
    }

    void cursorNeverTouchesTheMarketplace()
    {
        Setup s;
        QCOMPARE(s.install(QStringLiteral("cursor")), std::nullopt);
        const QString package = s.t.homePath(QStringLiteral(".cursor/plugins/local/olvane"));
        QCOMPARE(s.t.readFile(package + QStringLiteral("/plugin.json")), QByteArray("plugin"));
        // The marketplace file is never created for "cursor".
        QVERIFY(!QFileInfo::exists(s.installer.marketplacePath()));
        // A sibling plugin in the same local folder must survive the removal.
        s.t.writeFile(s.t.homePath(QStringLiteral(".cursor/plugins/local/other/x")), "keep");
        s.installer.uninstall(QStringLiteral("cursor"));
        QVERIFY(!QFileInfo::exists(package));
        QVERIFY(QFileInfo::exists(s.t.homePath(QStringLiteral(".cursor/plugins/local/other/x"))));
    }

    // A removal says what it left behind: the package, or a marketplace file that still lists it.
    void uninstallSaysWhatItLeft_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("held");  // under the home folder
        QTest::addColumn<bool>("listed");   // the marketplace lists our plugin when the removal starts
        QTest::addColumn<QString>("error"); // the description's beginning, @ for the home folder; empty: none
        QTest::newRow("cursor package") << "cursor"
                                        << ".cursor/plugins/local/olvane/plugin.json" << false
                                        << "Could not remove the plugin: @/.cursor/plugins/local/olvane could not be deleted";
        QTest::newRow("codex package") << "codex"
                                       << ".codex/plugins/olvane/plugin.json" << true
                                       << "Could not remove the plugin: @/.codex/plugins/olvane could not be deleted";
        // A marketplace that cannot be rewritten leaves a description ending in the disk's own
        // words, so only its start is given.
        QTest::newRow("codex marketplace") << "codex"
                                           << ".agents/plugins/marketplace.json" << true
                                           << "Could not remove the plugin: @/.agents/plugins/marketplace.json: ";
        // Nothing needs to change in the marketplace, so holding it produces no error.
        QTest::newRow("marketplace without our entry") << "codex"
                                                       << ".agents/plugins/marketplace.json" << false << QString();
    }
    void uninstallSaysWhatItLeft()
    {
        QFETCH(QString, appId);
        QFETCH(QString, held);
        QFETCH(bool, listed);
        QFETCH(QString, error);
        Setup s;
        QCOMPARE(s.install(appId), std::nullopt);
        const QString marketplace = s.installer.marketplacePath();
        // For "codex" with listed false, the marketplace is rewritten without the plugin's entry
        // before the file is held.
        if (appId == u"codex" && !listed)
            s.t.writeFile(marketplace, R"({"plugins": []})");
        // If the file system cannot hold the file, the case is skipped rather than failed.
        const olvane::test::UndeletableFile keep(s.t.homePath(held));
        if (!keep.holds())
            QSKIP("this file system cannot keep a file from being deleted");

        const std::optional<PluginInstallError> left = s.installer.uninstall(appId);
        // Placeholder @ becomes the home folder before any comparison.
        error.replace(u'@', s.t.env.home);
        // An error is returned exactly when the row expects one.
        QCOMPARE(left.has_value(), !error.isEmpty());
        if (left) {
            QCOMPARE(left->kind, PluginInstallError::Kind::RemoveFailed);
            // The >= allows the description to be exactly the expected beginning, as in the rows
            // that name a package.
            QVERIFY2(left->description().startsWith(error) && left->description().size() >= error.size(), qPrintable(left->description()));
        }
        // When the package file is held, the package folder stays. When the marketplace is held
        // instead, the package is still removed.
        const bool packageHeld = !held.contains(u"marketplace");
        QCOMPARE(QFileInfo::exists(*s.installer.destinationFor(appId)), packageHeld);
        // The entry stays listed whenever it was listed at the start. This holds whether the
        // package or the marketplace could not be changed.
        if (appId == u"codex")
            QCOMPARE(s.t.readFile(marketplace).contains("olvane"), listed);
    }

    void otherClientsAreIgnored()
    {
        Setup s;
        // App ids match case-sensitively, so "Codex" is not "codex".
        for (const QString &appId : {QStringLiteral("claude-desktop"), QStringLiteral("hermes"), QStringLiteral("Codex")}) {
            QCOMPARE(s.install(appId), std::nullopt);
            s.installer.uninstall(appId);
        }
        // The helper never ran, and no marketplace folder was created.
        QVERIFY(!QFileInfo::exists(s.argsFile));
        QVERIFY(!QFileInfo::exists(s.t.homePath(QStringLiteral(".agents"))));
    }

    void aLinkedDestinationIsReplacedNotFollowed()
    {
        Setup s;
        // A folder outside the home, reached through a symlink placed at the package destination.
        const QString mine = s.t.root() + QStringLiteral("/my-plugin");
        s.t.writeFile(mine + QStringLiteral("/keep.txt"), "mine");
        const QString package = s.t.homePath(QStringLiteral(".cursor/plugins/local/olvane"));
        QDir().mkpath(QFileInfo(package).absolutePath());
        QVERIFY(QFile::link(mine, package));
        // The symlink itself is replaced by a real folder; nothing is written through it into the
        // linked folder.
        QCOMPARE(s.install(QStringLiteral("cursor")), std::nullopt);
        QCOMPARE(s.t.readFile(mine + QStringLiteral("/keep.txt")), QByteArray("mine"));
        QVERIFY(!QFileInfo(package).isSymLink());
        s.installer.uninstall(QStringLiteral("cursor"));
        // Uninstall removes the new folder without following anything into the linked one.
        QCOMPARE(s.t.readFile(mine + QStringLiteral("/keep.txt")), QByteArray("mine"));
    }

    void exportFailures_data()
    {
        QTest::addColumn<QByteArray>("helper"); // empty: no helper at all
        QTest::addColumn<QString>("description");
        // @CLI@ stands for the expected binary path, substituted in the test body.
        QTest::newRow("helper missing") << QByteArray("<none>") << "Olvane binary not found at @CLI@. Try reinstalling the app.";
        QTest::newRow("exit status 1") << QByteArray("#!/bin/sh\necho 'config not found' >&2\nexit 1\n")
                                       << "Could not generate the plugin package: config not found";
        // A killed helper has no fixed message after the prefix.
        QTest::newRow("killed") << QByteArray("#!/bin/sh\nkill -9 $$\n") << "Could not generate the plugin package: ";
        // The helper creates the export folder but no olvane package inside it.
        QTest::newRow("no package") << QByteArray("#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --out ] && mkdir -p \"$2\"; shift; done\n")
                                    << "Could not generate the plugin package: package not generated at @TMP@/olvane-plugin-install-";
        // With its limit set to 300 ms, this helper outlives the export time limit.
        QTest::newRow("too slow") << QByteArray("#!/bin/sh\nexec sleep 30\n") << "Could not generate the plugin package: the export took too long";
        // A named pipe in the package cannot be copied: the earlier package comes back.
        QTest::newRow("package not copied") << QByteArray(
            "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --out ] && mkdir -p \"$2/olvane\" && mkfifo \"$2/olvane/pipe\"; shift; done\n")
                                            << "Could not install the plugin: ";
    }
    void exportFailures()
    {
        QFETCH(QByteArray, helper);
        QFETCH(QString, description);
        Setup s(helper);
        const QString cli = HooksLocalInstaller(s.t.env).cliBinaryPath();
        if (helper == "<none>")
            QFile::remove(cli);
        // Only the slow helper should meet the limit, however busy the machine.
        s.installer.setExportTimeLimit(helper.contains("sleep 30") ? 300ms : 10s);
        const QString earlier = s.t.homePath(QStringLiteral(".codex/plugins/olvane/plugin.json"));
        // An earlier package that every failure must leave in place.
        s.t.writeFile(earlier, "earlier");

        const auto error = s.install(QStringLiteral("codex"));
        QVERIFY(error);
        // Both placeholders become real paths, so the description matches the actual binary and
        // temp folder.
        description.replace(QLatin1String("@CLI@"), cli).replace(QLatin1String("@TMP@"), s.tempDir);
        QVERIFY2(error->description().startsWith(description), qPrintable(error->description()));
        QVERIFY(s.tempIsEmpty());
        QCOMPARE(s.t.readFile(earlier), QByteArray("earlier"));
        QCOMPARE(entriesOf(QFileInfo(earlier).path()), QStringList{QStringLiteral("plugin.json")});
        QCOMPARE(entriesOf(s.t.homePath(QStringLiteral(".codex/plugins"))), QStringList{QStringLiteral("olvane")});
        // Each failure happens before any marketplace is written.
        QVERIFY(!QFileInfo::exists(s.installer.marketplacePath()));
    }
};

QTEST_GUILESS_MAIN(PluginInstallerTest)
#include "tst_plugininstaller.moc"
