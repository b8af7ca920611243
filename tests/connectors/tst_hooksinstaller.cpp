#include "ConnectorTestEnvironment.h"

#include "connectors/HooksLocalInstaller.h"
#include "connectors/ShellWords.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace olvane::connectors;
using namespace std::chrono_literals;
using olvane::test::ConnectorTestEnvironment;

namespace {

// Prints how it was called: its path, then each argument, one per line.
const QByteArray StandIn = "#!/bin/sh\nprintf '%s\\n' \"$0\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";

// The settings file read by Qt's own JSON parser; an empty object when it does not parse.
QJsonObject settingsJson(const QString &path)
{
    // Parse errors are only logged, and document.object() is empty both for a failed parse and for
    // a top-level array, so callers cannot tell those apart from "{}".
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ConnectorTestEnvironment::readFile(path), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("%s", qPrintable(error.errorString()));
    return document.object();
}

// Parses fixture literals without reporting errors, so expected members can be compared as JSON
// values rather than as bytes.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class HooksInstallerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // "bare" says shellQuote must return the text unchanged: only the characters in the second row
    // stay bare. A leading tilde is quoted because bash would expand it, and an empty string is
    // quoted because a bare empty word would vanish.
    void quotingRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bare");
        QTest::newRow("plain path") << "/usr/lib/olvane/olvane-cli" << true;
        QTest::newRow("all plain characters") << "/a~b-c_d.e:f/G9" << true;
        QTest::newRow("leading tilde") << "~/olvane-cli" << false;
        QTest::newRow("blank") << "/home/me/My Apps/olvane-cli" << false;
        QTest::newRow("single quote") << "/home/o'brien/it's/olvane-cli" << false;
        QTest::newRow("shell specials") << "/x/\"a\\b\"$HOME`id`;&|*?" << false;
        QTest::newRow("non-ascii") << "/home/jos\u00e9/olvane-cli" << false;
        QTest::newRow("empty") << "" << false;
    }
    void quotingRoundTrips()
    {
        QFETCH(QString, text);
        QFETCH(bool, bare);
        const QString quoted = shellQuote(text);
        QCOMPARE(quoted == text, bare);
        // The two blanks before "x" check that a run of blanks splits only once and that the
        // quoted word ends exactly where the quoting ends.
        QCOMPARE(splitShellWords(quoted + QStringLiteral(" hook  x")), (QStringList{text, QStringLiteral("hook"), QStringLiteral("x")}));
        // bash reads it the same way
        QProcess bash;
        // bash prints the single word it parsed, so a quoting that let $HOME, `id`, ; or * be
        // interpreted would change the output.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        QVERIFY(bash.waitForFinished());
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()), text);
    }

    void splitsLikeAShell_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        // Adjacent quoted pieces 'f' and "g" form one word "fg", and a backslash before a blank
        // keeps "d e" together.
        QTest::newRow("quotes join") << "a \"b c\" d\\ e 'f'\"g\""
                                     << QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d e"), QStringLiteral("fg")};
        // Inside double quotes a backslash only escapes " and \; before "d" it stays as a literal
        // backslash.
        QTest::newRow("escapes in double quotes") << "\"a\\\"b\\\\c\\d\"" << QStringList{QStringLiteral("a\"b\\c\\d")};
        // '' produces a word of its own even though it has no characters.
        QTest::newRow("empty word") << "'' x" << QStringList{QString(), QStringLiteral("x")};
        // An unclosed quote is not an error: the rest of the line becomes the last word.
        QTest::newRow("open quote") << "a 'b c" << QStringList{QStringLiteral("a"), QStringLiteral("b c")};
        QTest::newRow("runs of blanks") << "  a \t\n b  " << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Only space, tab and line feed separate words, as in the shell.
        QTest::newRow("no-break space is part of a word") << QStringLiteral("a\u00a0b c") << QStringList{QStringLiteral("a\u00a0b"), QStringLiteral("c")};
        QTest::newRow("form feed, vertical tab and CR are part of a word")
            << QStringLiteral("a\fb\vc\rd e") << QStringList{QStringLiteral("a\fb\vc\rd"), QStringLiteral("e")};
        QTest::newRow("ideographic space is part of a word") << QStringLiteral("olvane\u3000hook x")
                                                             << QStringList{QStringLiteral("olvane\u3000hook"), QStringLiteral("x")};
    }
    void splitsLikeAShell()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QCOMPARE(splitShellWords(line), words);
    }

    void managedCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("managed");
        QTest::newRow("current") << "/usr/bin/olvane-cli hook stop --client codex" << true;
        // The quote inside the path is written as '\'' and must still split to a path ending in
        // olvane-cli.
        QTest::newRow("quoted with a quote inside") << "'/o'\\''b/olvane-cli' hook stop" << true;
        QTest::newRow("double-quoted") << R"("/my apps/olvane-cli" hook stop)" << true;
        // Older helper names, with or without an extension, still count as ours, so a refresh can
        // replace them.
        QTest::newRow("older names") << "/x/tavrisa.exe hook stop" << true;
        QTest::newRow("bare olvane") << "olvane hook x" << true;
        QTest::newRow("other subcommand") << "/x/olvane-cli export" << false;
        // Only the first word is taken as the program, so "echo" followed by our name is foreign.
        QTest::newRow("foreign") << "echo olvane-cli hook" << false;
        // Our name alone, with no "hook" subcommand after it, is not managed.
        QTest::newRow("one word") << "olvane-cli" << false;
    }
    void managedCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, managed);
        QCOMPARE(HooksLocalInstaller::isManagedCommand(command), managed);
    }

    // Each written command, run by bash, calls the helper with exactly our arguments.
    void writtenCommandsRunWithExactArguments_data()
    {
        QTest::addColumn<QString>("appFolder");
        QTest::addColumn<QString>("homeFolder");
        QTest::newRow("plain") << "app" << "home";
        QTest::newRow("blank") << "My Apps" << "home";
        QTest::newRow("single quote") << "o'brien's apps" << "home";
        QTest::newRow("double quote, backslash, dollar") << "a \"b\\c\" $d`e`" << "home";
        QTest::newRow("non-ascii") << "appl\u00e9" << "home";
        QTest::newRow("home with blank and quote") << "app" << "my 'home'";
    }
    // Blanks, quotes, backslashes, $, backticks and non-ASCII in the app or home folder must
    // survive into both the helper path and the --config path of every written command.
    void writtenCommandsRunWithExactArguments()
    {
        QFETCH(QString, appFolder);
        QFETCH(QString, homeFolder);
        ConnectorTestEnvironment t;
        // The environment fields are overwritten after construction, so the default executable
        // stub is not used here and the helper is written next to the new executable path.
        t.env.home = t.root() + QLatin1Char('/') + homeFolder;
        t.env.executablePath = t.root() + QLatin1Char('/') + appFolder + QStringLiteral("/olvane");
        const QString helper = QFileInfo(t.env.executablePath).absolutePath() + QStringLiteral("/olvane-cli");
        t.writeFile(helper, StandIn, true);
        HooksLocalInstaller installer(t.env);
        // The helper is looked up beside our own executable, under the name olvane-cli.
        QCOMPARE(installer.cliBinaryPath(), helper);

        for (const HookClient client : allHookClients()) {
            const auto installed = installer.install(HookScope::Home, client);
            // The ternary calls error() only when install failed; on success the message is empty.
            QVERIFY2(installed, installed ? "" : qPrintable(installed.error().description()));
            // A value of true means the settings file was changed.
            QVERIFY(installed.value());
            const QString path = *installer.settingsPath(HookScope::Home, client);
            const QJsonObject hooks = settingsJson(path).value(QStringLiteral("hooks")).toObject();
            for (const ManagedEvent &event : managedEvents()) {
                // Takes the first hook of the first group under each event key, since a fresh file
                // holds only our entry there.
                const QJsonObject entry = hooks.value(event.settingsKey).toArray().at(0).toObject()
                                              .value(QStringLiteral("hooks")).toArray().at(0).toObject();
                QCOMPARE(entry.value(QStringLiteral("type")).toString(), QStringLiteral("command"));
                QCOMPARE(entry.value(QStringLiteral("timeout")).toInt(), event.timeout);
                QProcess bash;
                bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), entry.value(QStringLiteral("command")).toString()});
                QVERIFY(bash.waitForFinished());
                const QStringList argv = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // $0 is the helper path itself, followed by "hook", the event's CLI name, the
                // client's raw value and the config path under the home folder.
                QCOMPARE(argv, (QStringList{helper, QStringLiteral("hook"), event.cliName, QStringLiteral("--client"),
                                            hookClientRawValue(client), QStringLiteral("--config"),
                                            t.env.home + QStringLiteral("/.olvane/config.toml")}));
            }
            const HookDetection detection = installer.detect(HookScope::Home, client);
            QCOMPARE(detection.status, HookStatus::Installed);
            // Four events are managed, and all of them were just written.
            QCOMPARE(detection.installedEvents.size(), 4);

            // Refreshing finds its own entries: nothing changes, nothing is added.
            const QByteArray bytes = t.readFile(path);
            // A refresh recognises its own current entries, returns false and leaves the file byte
            // for byte as it was.
            QCOMPARE(installer.install(HookScope::Home, client).value(), false);
            QCOMPARE(t.readFile(path), bytes);
            QCOMPARE(installer.uninstall(HookScope::Home, client).value(), true);
            // The file held only our entries, so after uninstall it reads back as an empty object.
            QCOMPARE(settingsJson(path), QJsonObject());
            QCOMPARE(installer.detect(HookScope::Home, client).status, HookStatus::NotInstalled);
        }
    }

    void foreignHooksAndMembersSurvive()
    {
        ConnectorTestEnvironment t;
        HooksLocalInstaller installer(t.env);
        t.writeFile(installer.cliBinaryPath(), StandIn, true);
        // Project scope takes an explicit project folder and resolves a settings path inside it.
        const QString path = *installer.settingsPath(HookScope::Project, HookClient::ClaudeCode, t.root() + QStringLiteral("/proj"));
        const QByteArray fixture = R"({"permissions": {"allow": ["Read", "Bash"]},
            "hooks": {"SessionStart": [{"matcher": "startup", "hooks": [{"type": "command", "command": "echo hi", "timeout": 3}]}],
                      "Notification": [{"hooks": [{"type": "command", "command": "notify-send x"}]}]},
            "zeta": 1.50})";
        t.writeFile(path, fixture);

        QCOMPARE(installer.install(HookScope::Project, HookClient::ClaudeCode, t.root() + QStringLiteral("/proj")).value(), true);
        // An existing file gets exactly one backup beside it before it is rewritten.
        QCOMPARE(t.backupsOf(path).size(), 1);
        // The raw bytes are checked because Qt's parser reads 1.50 as 1.5; the number's original
        // text must be kept.
        QVERIFY(t.readFile(path).contains("1.50"));
        const QJsonObject written = settingsJson(path);
        QCOMPARE(written.value(QStringLiteral("permissions")), json(fixture).value(QStringLiteral("permissions")));
        const QJsonObject hooks = written.value(QStringLiteral("hooks")).toObject();
        QCOMPARE(hooks.value(QStringLiteral("Notification")), json(fixture).value(QStringLiteral("hooks")).toObject().value(QStringLiteral("Notification")));
        const QJsonArray sessionStart = hooks.value(QStringLiteral("SessionStart")).toArray();
        // Our entry is appended as a second SessionStart group after the foreign one, and it
        // carries only "hooks" with no matcher.
        QCOMPARE(sessionStart.size(), 2);
        QCOMPARE(sessionStart.at(0), json(fixture).value(QStringLiteral("hooks")).toObject().value(QStringLiteral("SessionStart")).toArray().at(0));
        QCOMPARE(sessionStart.at(1).toObject().keys(), QStringList{QStringLiteral("hooks")});
        for (const ManagedEvent &event : managedEvents())
            QVERIFY(hooks.contains(event.settingsKey));

        QCOMPARE(installer.uninstall(HookScope::Project, HookClient::ClaudeCode, t.root() + QStringLiteral("/proj")).value(), true);
        // After uninstall the file equals the original fixture as JSON, with foreign hooks,
        // members and groups all intact.
        QCOMPARE(settingsJson(path), json(fixture));
    }

    void detection_data()
    {
        // Besides these two markers, the bytes are written as the settings file after the
        // placeholders are replaced.
        QTest::addColumn<QByteArray>("settings"); // "<none>": no file; "<folder>": unreadable
        QTest::addColumn<HookStatus>("status");
        QTest::addColumn<QStringList>("events");
        const auto group = [](const QString &key, const QString &command) {
            return QStringLiteral("\"%1\": [{\"hooks\": [{\"type\": \"command\", \"command\": \"%2\", \"timeout\": 5}]}]").arg(key, command);
        };
        // Builds a hooks object whose i-th key holds the @OURS:…@ placeholder of
        // managedEvents().at(i), so keys must be listed in managedEvents order. oddOne replaces
        // only the first entry's command.
        const auto settings = [&](const QStringList &keys, const QString &oddOne = QString()) {
            QStringList groups;
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const QString event = managedEvents().at(i).cliName;
                groups.append(group(keys.at(i), i == 0 && !oddOne.isEmpty() ? oddOne : QStringLiteral("@OURS:") + event + QLatin1Char('@')));
            }
            return QStringLiteral("{\"hooks\": {%1}}").arg(groups.join(QLatin1String(", "))).toUtf8();
        };
        const QStringList all{QStringLiteral("SessionStart"), QStringLiteral("UserPromptSubmit"), QStringLiteral("Stop"), QStringLiteral("PreCompact")};
        const QStringList allEvents{QStringLiteral("session-start"), QStringLiteral("user-prompt-submit"), QStringLiteral("stop"), QStringLiteral("pre-compact")};
        QTest::newRow("no file") << QByteArray("<none>") << HookStatus::NotInstalled << QStringList();
        QTest::newRow("empty file") << QByteArray() << HookStatus::NotInstalled << QStringList();
        // "<folder>" puts a directory at the settings path, so the file cannot be read.
        QTest::newRow("unreadable") << QByteArray("<folder>") << HookStatus::Unreadable << QStringList();
        QTest::newRow("not json") << QByteArray("{hooks: 1}") << HookStatus::Unreadable << QStringList();
        QTest::newRow("top-level array") << QByteArray("[]") << HookStatus::Unreadable << QStringList();
        // A wrong shape below "hooks" counts as nothing installed, unlike invalid JSON, which is
        // Unreadable.
        QTest::newRow("hooks is an array") << QByteArray("{\"hooks\": []}") << HookStatus::NotInstalled << QStringList();
        QTest::newRow("event is a string") << QByteArray("{\"hooks\": {\"Stop\": \"x\"}}") << HookStatus::NotInstalled << QStringList();
        QTest::newRow("all current") << settings(all) << HookStatus::Installed << allEvents;
        // With the last key missing, status is Partial and only the three present events are
        // listed.
        QTest::newRow("three of four") << settings(all.mid(0, 3)) << HookStatus::Partial << allEvents.mid(0, 3);
        // Our command quoted differently, or under an older helper name, still counts as an
        // installed event but not as current, which makes it Outdated.
        QTest::newRow("other quoting") << settings(all, QStringLiteral("'@BIN@' hook session-start --client claude-code --config '@CFG@'"))
                                      << HookStatus::Outdated << allEvents;
        QTest::newRow("older helper name") << settings(all, QStringLiteral("/old/tavrisa hook session-start"))
                                          << HookStatus::Outdated << allEvents;
    }
    void detection()
    {
        QFETCH(QByteArray, settings);
        QFETCH(HookStatus, status);
        QFETCH(QStringList, events);
        ConnectorTestEnvironment t;
        HooksLocalInstaller installer(t.env);
        const QString path = *installer.settingsPath(HookScope::Home, HookClient::ClaudeCode);
        // The current command text for each event, in managedEvents order; it also replaces the
        // placeholders.
        const QStringList expected = installer.commands(installer.cliBinaryPath(), HookClient::ClaudeCode);
        for (qsizetype i = 0; i < managedEvents().size(); ++i)
            settings.replace("@OURS:" + managedEvents().at(i).cliName.toUtf8() + '@', expected.at(i).toUtf8());
        // @BIN@ and @CFG@ are replaced by the raw paths, which the odd row wraps in single quotes
        // itself.
        settings.replace("@BIN@", installer.cliBinaryPath().toUtf8()).replace("@CFG@", installer.engineConfigPath().toUtf8());
        if (settings == "<folder>")
            QDir().mkpath(path);
        else if (settings != "<none>")
            t.writeFile(path, settings);
        const HookDetection detection = installer.detect(HookScope::Home, HookClient::ClaudeCode);
        QCOMPARE(detection.status, status);
        QCOMPARE(detection.installedEvents, events);
        // The path and the current commands are reported whatever the status is.
        QCOMPARE(detection.settingsPath, path);
        QCOMPARE(detection.commands, expected);
    }

    void installRepairsManagedEntries_data()
    {
        QTest::addColumn<QByteArray>("settings");
        // Each row gives the whole Stop array expected after one install, with @OURS@ standing for
        // the current command.
        QTest::addColumn<QByteArray>("expectedStop"); // the "Stop" array after install, @OURS@ for our entry
        // An extra member on our entry is dropped, and the entry is rewritten with exactly type,
        // command and timeout.
        QTest::newRow("extra member") << QByteArray(R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "@OURS@", "timeout": 5, "x": 1}]}]}})")
                                      << QByteArray(R"([{"hooks": [{"type": "command", "command": "@OURS@", "timeout": 5}]}])");
        // The first managed entry is rewritten in place, keeping its foreign sibling and the
        // group's "m" member. The second is removed, which leaves its group with an empty hooks
        // array.
        QTest::newRow("two managed entries") << QByteArray(R"({"hooks": {"Stop": [
                    {"m": 1, "hooks": [{"command": "echo a"}, {"command": "/old/olvane hook stop"}]},
                    {"hooks": [{"command": "/x/olvane-cli.exe hook stop"}]}]}})")
            << QByteArray(R"([{"m": 1, "hooks": [{"command": "echo a"}, {"type": "command", "command": "@OURS@", "timeout": 5}]}, {"hooks": []}])");
        // A "hooks" value that is not an object, or an event value that is not an array, is
        // replaced so our entry can be written.
        QTest::newRow("hooks is an array") << QByteArray(R"({"hooks": ["x"]})")
                                           << QByteArray(R"([{"hooks": [{"type": "command", "command": "@OURS@", "timeout": 5}]}])");
        QTest::newRow("event is a string") << QByteArray(R"({"hooks": {"Stop": "x"}})")
                                           << QByteArray(R"([{"hooks": [{"type": "command", "command": "@OURS@", "timeout": 5}]}])");
    }
    void installRepairsManagedEntries()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, expectedStop);
        ConnectorTestEnvironment t;
        HooksLocalInstaller installer(t.env);
        t.writeFile(installer.cliBinaryPath(), StandIn, true);
        // Index 2 is the stop event in managedEvents order, the one under the "Stop" key.
        const QByteArray ours = installer.commands(installer.cliBinaryPath(), HookClient::Codex).at(2).toUtf8();
        const QString path = *installer.settingsPath(HookScope::Home, HookClient::Codex);
        t.writeFile(path, settings.replace("@OURS@", ours));
        // The repair counts as a change and returns true; the next install finds everything
        // current and returns false.
        QCOMPARE(installer.install(HookScope::Home, HookClient::Codex).value(), true);
        QCOMPARE(settingsJson(path).value(QStringLiteral("hooks")).toObject().value(QStringLiteral("Stop")).toArray(),
                 QJsonDocument::fromJson(expectedStop.replace("@OURS@", ours)).array());
        QCOMPARE(installer.install(HookScope::Home, HookClient::Codex).value(), false);
    }

    void failures()
    {
        ConnectorTestEnvironment t;
        HooksLocalInstaller installer(t.env);
        const QString path = *installer.settingsPath(HookScope::Home, HookClient::ClaudeCode);
        // Our own executable is called "olvane" as well: it is never taken for the helper.
        QVERIFY(isExecutableFile(t.env.executablePath));
        // Our own executable is named olvane and is executable, yet the helper path still points
        // to olvane-cli in the app folder.
        QCOMPARE(installer.cliBinaryPath(), t.appDir() + QStringLiteral("/olvane-cli"));

        const auto missingHelper = installer.install(HookScope::Home, HookClient::ClaudeCode);
        QCOMPARE(missingHelper.error().description(),
                 QStringLiteral("Olvane binary not found at ") + installer.cliBinaryPath() + QStringLiteral(". Try reinstalling the app."));
        // A missing helper fails before anything is written, so no settings file appears.
        QVERIFY(!QFileInfo::exists(path));

        t.writeFile(installer.cliBinaryPath(), StandIn, true);
        const auto noFolder = installer.install(HookScope::Project, HookClient::ClaudeCode);
        // Project scope without a folder fails, and an em dash stands in the message where the
        // path would go.
        QCOMPARE(noFolder.error().description(), QStringLiteral("Could not write \u2014: no project folder selected"));
        // Uninstall there reports no change instead of an error.
        QCOMPARE(installer.uninstall(HookScope::Project, HookClient::ClaudeCode).value(), false);
        QCOMPARE(installer.detect(HookScope::Project, HookClient::ClaudeCode).settingsPath, QStringLiteral("\u2014"));

        // Uninstalling with no settings file reports no change and does not create the file.
        QCOMPARE(installer.uninstall(HookScope::Home, HookClient::ClaudeCode).value(), false);
        QVERIFY(!QFileInfo::exists(path));

        t.writeFile(path, "[\"mine\"]");
        // Install and uninstall both refuse a file that parses but is not an object, leave its
        // bytes as they were and make no backup.
        for (const auto &result : {installer.install(HookScope::Home, HookClient::ClaudeCode),
                                   installer.uninstall(HookScope::Home, HookClient::ClaudeCode)}) {
            QCOMPARE(result.error().description(),
                     path + QStringLiteral(" is not valid JSON. Olvane won't touch it: fix it or restore a backup and try again."));
        }
        QCOMPARE(t.readFile(path), QByteArray("[\"mine\"]"));
        QVERIFY(t.backupsOf(path).isEmpty());

        // An empty file is taken as empty settings: install succeeds and still backs up the old
        // file.
        t.writeFile(path, QByteArray());
        QCOMPARE(installer.install(HookScope::Home, HookClient::ClaudeCode).value(), true);
        const QStringList backups = t.backupsOf(path);
        QCOMPARE(backups.size(), 1);
        // Backups are named after the file plus ".bak." and exactly ten digits.
        QVERIFY(QRegularExpression(QStringLiteral("^settings\\.json\\.bak\\.\\d{10}$")).match(backups.first()).hasMatch());
    }

    void preview()
    {
        ConnectorTestEnvironment t;
        HooksLocalInstaller installer(t.env);
        // With no helper the preview fails with the CliNotFound kind rather than running anything.
        const auto missing = QCoro::waitFor(installer.previewInjection(QStringLiteral("session-start"), HookClient::Codex, 5s));
        QCOMPARE(missing.error().kind, HooksInstallerError::Kind::CliNotFound);

        // The script writes blanks to stderr and pads its stdout, so the expected result shows
        // that stderr is left out and the surrounding whitespace is trimmed. "--print-only" comes
        // before "--config".
        t.writeFile(installer.cliBinaryPath(), "#!/bin/sh\nshift 0\necho '  ' >&2\nprintf '\\n  %s\\n' \"$*\"\n", true);
        const auto text = QCoro::waitFor(installer.previewInjection(QStringLiteral("session-start"), HookClient::Codex, 5s));
        QVERIFY(text);
        QCOMPARE(text.value(), QStringLiteral("hook session-start --client codex --print-only --config ") + installer.engineConfigPath());

        // exec makes sleep replace the shell, so the 30-second sleep is the helper process itself.
        t.writeFile(installer.cliBinaryPath(), "#!/bin/sh\necho partial\nexec sleep 30\n", true);
        QElapsedTimer timer;
        timer.start();
        const auto slow = QCoro::waitFor(installer.previewInjection(QStringLiteral("stop"), HookClient::Codex, 200ms));
        // The 200 ms timeout must end the wait well before the helper's 30 seconds, and the output
        // printed before it is not returned.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(slow.error().description(), QStringLiteral("Could not write ") + installer.cliBinaryPath() + QStringLiteral(": the preview took too long"));
    }
};

QTEST_GUILESS_MAIN(HooksInstallerTest)
#include "tst_hooksinstaller.moc"
