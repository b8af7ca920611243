/*
 * Runs ModelManagerState against a temporary home from ModelHome and the page fakes from PageRig.
 * It checks how the state reads the [local_llm] table of the TOML config, how it edits that file
 * in place, and how it finds the server binary. Each test calls reload through load before reading
 * values, because the values come from that asynchronous reload. Saves are checked byte for byte
 * and through tomlFileAsJson, so both the exact text kept and what a TOML reader sees are covered.
 * needsRestart and patchError record the last save: a good save sets needsRestart and clears the
 * error, and a failed one sets the error.
 */
#include "engine/BuildFlavour.h"
#include "pages/PageFakes.h"
#include "pages/operations/ModelFixture.h"
#include "pages/operations/ModelManagerState.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using modeltest::BlockedDataFolder;
using modeltest::ModelHome;
using pages::ModelManagerState;
using pagetest::PageRig;

namespace {

// Blocks until the reload coroutine finishes, so the config and models folder have been read
// before any value is checked.
void load(ModelManagerState &state)
{
    QCoro::waitFor(state.reload());
}

} // namespace

class ModelManagerStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheTableAsTomlAndWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("modelPath");
        QTest::addColumn<QString>("binaryPath");

        QTest::newRow("no table") << QByteArray("[server]\nport = 7777\n") << false << QString() << QString();
        QTest::newRow("bare values") << QByteArray("[local_llm]\nenabled = true\nmodel_path = \"/m/a.gguf\"\n") << true << u"/m/a.gguf"_s
                                     << QString();
        // A quoted "true" is still taken as on.
        QTest::newRow("quoted true") << QByteArray("[local_llm]\nenabled = \"true\"\n") << true << QString() << QString();
        // True with a capital letter is not a TOML boolean, so the switch stays off.
        QTest::newRow("capital True") << QByteArray("[local_llm]\nenabled = True\n") << false << QString() << QString();
        QTest::newRow("comment lines set nothing")
            << QByteArray("[local_llm]\n# enabled = true\n  #model_path = \"/x.gguf\"\n") << false << QString() << QString();
        QTest::newRow("trailing comment dropped") << QByteArray("[local_llm]\nenabled = true # on\nmodel_path = \"/m/a.gguf\"   # chosen\n")
                                                  << true << u"/m/a.gguf"_s << QString();
        QTest::newRow("hash, quote and backslash kept") << QByteArray(R"([local_llm]
model_path = "/m/model#1 \"q\" \\ b.gguf" # note
)") << false << u"/m/model#1 \"q\" \\ b.gguf"_s << QString();
        QTest::newRow("header with inner spaces") << QByteArray("[ local_llm ]\nenabled = true\n") << true << QString() << QString();
        QTest::newRow("header with comment") << QByteArray("[local_llm]  # local model\nenabled = true\n") << true << QString()
                                             << QString();
        QTest::newRow("CRLF") << QByteArray("[local_llm]\r\nenabled = true\r\nmodel_path = \"/m/a.gguf\"\r\n") << true << u"/m/a.gguf"_s
                              << QString();
        // [local_llm.x] is another table, so its model_path and enabled = false do not count. The
        // earlier enabled = true stands.
        QTest::newRow("[local_llm.x] ends the table")
            << QByteArray("[local_llm]\nenabled = true\n[local_llm.x]\nmodel_path = \"/other.gguf\"\nenabled = false\n") << true
            << QString() << QString();
        // When the header appears twice, the later enabled line decides.
        QTest::newRow("later line wins") << QByteArray("[local_llm]\nenabled = true\n[other]\n[local_llm]\nenabled = false\n") << false
                                         << QString() << QString();
        QTest::newRow("binary path literal") << QByteArray("[local_llm]\nbinary_path = \"~/bin/llama-server\"\n") << false << QString()
                                             << u"~/bin/llama-server"_s;
        // One byte that is not UTF-8 leaves every value at its default, including the enabled =
        // true on the line before it.
        QTest::newRow("not UTF-8") << QByteArray("[local_llm]\nenabled = true\nmodel_path = \"/m/\xff.gguf\"\n") << false << QString()
                                   << QString();
    }
    void readsTheTableAsTomlAndWritesNothing()
    {
        QFETCH(QByteArray, config);
        // Every row also checks that loading leaves the file unchanged and records no save.
        ModelHome home;
        home.writeConfig(config);
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);

        QFETCH(bool, enabled);
        QFETCH(QString, modelPath);
        QFETCH(QString, binaryPath);
        QCOMPARE(state.localLlmEnabled(), enabled);
        QCOMPARE(state.modelPath(), modelPath);
        QCOMPARE(state.binaryPath(), binaryPath);
        // Opening the page is not a change of the user's.
        QCOMPARE(home.readConfig(), config);
        QVERIFY(!state.needsRestart());
        QVERIFY(!state.patchError());
    }

    // Loading from an empty home creates neither the config file nor the models folder.
    void missingFileLoadsOffAndIsNotCreated()
    {
        ModelHome home;
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);
        QVERIFY(!state.localLlmEnabled());
        QVERIFY(state.modelPath().isEmpty());
        QVERIFY(!QFileInfo::exists(home.configPath()));
        QVERIFY(!QFileInfo::exists(home.modelsFolder()));
    }

    void firstSwitchOnAppendsTheTable_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("json");

        // The appended table writes model_path before enabled, with an empty path, because no
        // model has been chosen.
        const QByteArray table = "[local_llm]\nmodel_path = \"\"\nenabled = true\n";
        // With no file, the new text still starts with a blank line before the header.
        QTest::newRow("missing file") << std::optional<QByteArray>() << "\n" + table
                                      << QByteArray(R"({"local_llm":{"enabled":true,"model_path":""}})");
        QTest::newRow("ends with a line break")
            << std::optional<QByteArray>("[server]\nport = 7777\n") << "[server]\nport = 7777\n\n" + table
            << QByteArray(R"({"local_llm":{"enabled":true,"model_path":""},"server":{"port":7777}})");
        // A file without a final newline gets one, then the blank line, so the header starts on
        // its own line.
        QTest::newRow("no final line break") << std::optional<QByteArray>("[server]\nport = 7777") << "[server]\nport = 7777\n\n" + table
                                             << QByteArray(R"({"local_llm":{"enabled":true,"model_path":""},"server":{"port":7777}})");
    }
    void firstSwitchOnAppendsTheTable()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QByteArray, after);
        ModelHome home;
        if (before)
            home.writeConfig(*before);
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);

        // Turning the switch on saves at once; no separate save call is made.
        state.setLocalLlmEnabled(true);
        QCOMPARE(home.readConfig(), after);
        QFETCH(QByteArray, json);
        QCOMPARE(test::tomlFileAsJson(home.configPath()), json);
        QVERIFY(state.needsRestart());
        QVERIFY(!state.patchError());
    }

    // Only the two key lines change: comments, other keys and the next table stay as written,
    // and a path that TOML would read differently is escaped.
    void useAndClearRewriteOnlyTheirLines()
    {
        ModelHome home;
        // The file mixes a commented-out enabled line, a trailing comment, a binary_path key and a
        // following [local_llm.extra] table. All of these must survive the edits.
        const QByteArray before = "# engine\n[local_llm]\n# enabled = false\nenabled = true # on\n"
                                  "binary_path = \"/opt/llama-server\"\nmodel_path = \"/old.gguf\"\n\n"
                                  "[local_llm.extra]\nenabled = false\n";
        home.writeConfig(before);
        // The model's name holds a quote, a backslash and a hash, so its path has to be escaped to
        // read back the same.
        const QString tricky = home.addModel(u"b \"x\" \\ #1.gguf"_s, 10);
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        // The tester is attached before load, so the rows added by the reload are also checked
        // against the model contract.
        QAbstractItemModelTester tester(state.models(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        load(state);
        QCOMPARE(state.models()->rowCount(), 1);
        QVERIFY(!state.models()->index(0).data(pages::LocalModelListModel::ActiveRole).toBool());

        state.useModel(tricky);
        QCOMPARE(state.modelPath(), tricky);
        QVERIFY(state.models()->index(0).data(pages::LocalModelListModel::ActiveRole).toBool());
        QVERIFY(state.needsRestart());
        const QByteArray json = test::tomlFileAsJson(home.configPath());
        // Builds the expected "model_path":"…" member by serialising a one-key object and cutting
        // off its braces. The escaping then matches the JSON writer's own.
        QVERIFY2(json.contains(QJsonDocument(QJsonObject{{u"model_path"_s, tricky}}).toJson(QJsonDocument::Compact).mid(1).chopped(1)),
                 json);
        QVERIFY(json.contains(R"("extra":{"enabled":false})"));

        // restartNow asks the engine fake for a restart and clears the pending-restart flag.
        state.restartNow();
        QVERIFY(!state.needsRestart());
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});

        // Both key lines were rewritten by useModel, which is why the # on after enabled is gone.
        // The commented-out line, binary_path, the blank line and the next table are unchanged.
        state.clearModel();
        QCOMPARE(home.readConfig(),
                 QByteArray("# engine\n[local_llm]\n# enabled = false\nenabled = true\n"
                            "binary_path = \"/opt/llama-server\"\nmodel_path = \"\"\n\n"
                            "[local_llm.extra]\nenabled = false\n"));
        QVERIFY(state.needsRestart());
        QVERIFY(!state.models()->index(0).data(pages::LocalModelListModel::ActiveRole).toBool());

        // Reading back what was written gives the same values.
        state.useModel(tricky);
        // A fresh state reading the same file gets the tricky path back exactly, so the escaping
        // written by useModel round-trips.
        ModelManagerState reread(rig.env(), home.setup());
        load(reread);
        QCOMPARE(reread.modelPath(), tricky);
        QVERIFY(reread.localLlmEnabled());
    }

    void failedSaveKeepsTheChoiceAndTheFile()
    {
        ModelHome home;
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);
        // Saves the first path, then restarts, so needsRestart is false before the failing save.
        state.useModel(u"/m/first.gguf"_s);
        QVERIFY(state.needsRestart());
        state.restartNow();
        {
            // While blocked is in scope the save fails, and the error names the config path.
            BlockedDataFolder blocked(home);
            state.setLocalLlmEnabled(true);
            QCOMPARE(state.patchError(), u"Cannot write "_s + home.configPath());
            QVERIFY(state.localLlmEnabled());
            QVERIFY(!state.needsRestart()); // left as it was
        }
        // The next good save clears the error and writes the user's current choice.
        state.useModel(u"/m/second.gguf"_s);
        // The good save clears the error. The JSON below still has enabled true, so the choice
        // from the failed save was kept in the state and written now.
        QVERIFY(!state.patchError());
        QVERIFY(state.needsRestart());
        QCOMPARE(test::tomlFileAsJson(home.configPath()), QByteArray(R"({"local_llm":{"enabled":true,"model_path":"/m/second.gguf"}})"));
    }

    void notUtf8FileIsLeftAloneAndTheSaveSaysSo()
    {
        ModelHome home;
        // The [server] value holds a byte that is not UTF-8. A save then refuses to rewrite the
        // file and reports the path instead.
        const QByteArray before = "[server]\nname = \"caf\xe9\"\n";
        home.writeConfig(before);
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);
        state.setLocalLlmEnabled(true);
        QCOMPARE(home.readConfig(), before);
        QVERIFY(state.patchError());
        QVERIFY(state.patchError()->contains(home.configPath()));
        QVERIFY(!state.needsRestart());
    }

    void chosenModelIsSavedAndCancelChangesNothing()
    {
        ModelHome home;
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        load(state);
        std::optional<QString> answer;
        // The chooser captures answer by reference, so each chooseModel call returns whatever
        // answer holds at that moment. The first call, with no value, stands for a cancel.
        state.setModelChooser([&answer]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(answer); });

        // A cancelled choice writes nothing: the config file is not even created.
        QCoro::waitFor(state.chooseModel());
        QVERIFY(!QFileInfo::exists(home.configPath()));
        QVERIFY(!state.needsRestart());

        answer = u"/elsewhere/outside.gguf"_s;
        home.addModel(u"inside.gguf"_s);
        load(state);
        // The chosen path lies outside the models folder. It is saved, but the only listed row,
        // inside.gguf, is not marked active, and enabled stays false because the switch was never
        // turned on.
        QCoro::waitFor(state.chooseModel());
        QCOMPARE(state.modelPath(), *answer);
        QVERIFY(!state.models()->index(0).data(pages::LocalModelListModel::ActiveRole).toBool());
        QCOMPARE(test::tomlFileAsJson(home.configPath()),
                 QByteArray(R"({"local_llm":{"enabled":false,"model_path":"/elsewhere/outside.gguf"}})"));
    }

    void llamaServerLookup()
    {
        ModelHome home;
        const QString standIn = home.standInServer();
        const QString fixed = home.standInServer(u"fixed-llama-server"_s);
        const QString notExecutable = QDir(home.home.path()).filePath(u"plain"_s);
        QFile(notExecutable).open(QIODevice::WriteOnly);
        PageRig rig;

        // A configured binary_path that exists and can run is reported as the server found, ahead
        // of the fixed places.
        home.writeConfig("[local_llm]\nbinary_path = \"" + standIn.toUtf8() + "\"\n");
        ModelManagerState configured(rig.env(), home.setup({fixed}));
        load(configured);
        QCOMPARE(configured.llamaServerFound(), standIn);

        // "~" is not expanded, a file that cannot run does not count: the fixed places are tried.
        for (const QString &binary : {u"~/llama-server"_s, notExecutable, home.home.path()}) {
            // Each of these three binary paths is rejected: the literal ~ path, a plain file that
            // cannot run, and a directory.
            home.writeConfig("[local_llm]\nbinary_path = \"" + binary.toUtf8() + "\"\n");
            // The first fixed place does not exist, so the search goes on to the next one and
            // reports fixed.
            ModelManagerState state(rig.env(), home.setup({u"/nonexistent/llama-server"_s, fixed}));
            load(state);
            QCOMPARE(state.llamaServerFound(), fixed);
            // With no fixed places and no usable binary_path, nothing is found.
            ModelManagerState none(rig.env(), home.setup({}));
            load(none);
            QVERIFY(!none.llamaServerFound());
        }
    }

    void openFolderCreatesItAndHandsItToTheDesktop()
    {
        ModelHome home;
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        // No load is needed: opening the folder creates it first, then hands its file URL to the
        // desktop fake.
        state.openModelsFolder();
        QVERIFY(QFileInfo(home.modelsFolder()).isDir());
        QCOMPARE(rig.desktop->opened, QList<QUrl>{QUrl::fromLocalFile(home.modelsFolder())});
    }

    void folderLabelsNameTheFolderInUse()
    {
        ModelHome home;
        QCOMPARE(home.setup().modelsFolderLabel, u"~/.olvane/models"_s);
        // With another application id, standard() derives another dot-folder under the home. The
        // label, models folder and config path all follow it. The id is reset at once so later
        // tests see the default.
        engine::setApplicationIdForTesting(u"com.example.Olvane-Enterprise"_s);
        const pages::LocalModelSetup enterprise = pages::LocalModelSetup::standard(home.home.path());
        engine::setApplicationIdForTesting(std::nullopt);
        QCOMPARE(enterprise.modelsFolderLabel, u"~/.olvane-enterprise/models"_s);
        QCOMPARE(enterprise.modelsFolder, home.home.path() + u"/.olvane-enterprise/models"_s);
        QCOMPARE(enterprise.configPath, home.home.path() + u"/.olvane-enterprise/config.toml"_s);
        PageRig rig;
        // The auto-detect text shows the folder label with a trailing slash.
        QCOMPARE(ModelManagerState(rig.env(), enterprise).autoDetectText(), u"auto-detect (~/.olvane-enterprise/models/)"_s);
    }

    void embeddingsLineFollowsTheClient_data()
    {
        QTest::addColumn<api::EmbedderBackend>("backend");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("text");
        // With an empty model name, the line shows each backend's default model.
        QTest::newRow("fastembed default") << api::EmbedderBackend::Fastembed << QString()
                                           << u"Backend: FastEmbed · local · BAAI/bge-small-en-v1.5"_s;
        QTest::newRow("openai default") << api::EmbedderBackend::OpenAi << QString() << u"Backend: OpenAI · API · text-embedding-3-small"_s;
        QTest::newRow("ollama chosen") << api::EmbedderBackend::Ollama << u"mxbai-embed-large"_s
                                       << u"Backend: Ollama · local · mxbai-embed-large"_s;
    }
    void embeddingsLineFollowsTheClient()
    {
        ModelHome home;
        PageRig rig;
        ModelManagerState state(rig.env(), home.setup());
        QSignalSpy changed(&state, &pages::PageState::changed);
        // Changing the client's embedder model emits changed exactly once, so the line can be
        // redrawn.
        rig.api->setEmbedderModel(u"probe"_s); // the line is redrawn on a change of the client
        QCOMPARE(changed.count(), 1);
        QFETCH(api::EmbedderBackend, backend);
        QFETCH(QString, model);
        QFETCH(QString, text);
        rig.api->setEmbedderBackend(backend);
        rig.api->setEmbedderModel(model);
        QCOMPARE(state.embeddingsText(), text);

        // configureInSettings leaves the move to the client, as a pending navigation to Settings.
        state.configureInSettings();
        QCOMPARE(rig.api->pendingNavigation(), u"Settings"_s);
    }
};

QTEST_MAIN(ModelManagerStateTest)
#include "tst_modelmanagerstate.moc"
