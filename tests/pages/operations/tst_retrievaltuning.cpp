// The retrieval tuning over a config.toml in a temporary home: what the sliders show, the weight
// sum warning, saving in place, failed saves and the restart through the engine supervisor.
#include "api/ApiClient.h"
#include "engine/EngineHome.h"
#include "engine/ServerManager.h"
#include "engine/config/RetrievalConfigPatcher.h"
#include "pages/environment/EngineAdapters.h"
#include "pages/operations/RetrievalTuningState.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::RetrievalTuningState;
using Field = RetrievalTuningState::Field;
using Tuning = RetrievalTuningState::Tuning;

namespace {

// The patcher decides this path; initTestCase redirects HOME and the user folders so it falls
// inside the temporary directory.
QString configPath()
{
    return engine::RetrievalConfigPatcher::configPath();
}

// Creates the parent folders first. A failing QVERIFY here returns from this helper only, not from
// the calling test.
void writeConfig(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns empty bytes when the file is missing or cannot be opened.
QByteArray configBytes()
{
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the file back through a TOML-to-JSON conversion, so tests check values as a TOML reader
// sees them, not only the raw bytes.
QJsonObject parsedConfig()
{
    return QJsonDocument::fromJson(test::tomlFileAsJson(configPath())).object();
}

// A hand-written file: comments, other tables and keys around the six the page owns.
const QByteArray handWritten = "# my engine\n"
                               "[server]\n"
                               "port = 8080 # fixed\n"
                               "\n"
                               "[retrieval]\n"
                               "top_k = 12\n"
                               "    mmr_lambda = 0.333   # tried\n"
                               "\n"
                               "[retrieval.weights]\n"
                               "frequency = 0.25\n"
                               "recency = 0.30\n"
                               "centrality = 0.15\n"
                               "task_impact = 0.20\n"
                               "confirmations = 0.10\n"
                               "\n"
                               "[embeddings]\n"
                               "backend = \"fastembed\"\n";

// What the workers page hands its tuning: the application's action context and an engine
// control over the client's supervisor.
struct TuningEnvironment {
    // The client may be null; the action context and the engine control both receive it.
    explicit TuningEnvironment(api::ApiClient *client = nullptr)
        : actions(client)
        , engine(client)
    { }
    // Only the engine control and the action context are filled in; every other slot of the page
    // environment is null.
    pages::PageEnvironment env() { return {nullptr, nullptr, nullptr, nullptr, &engine, nullptr, &actions}; }

    // Tracks running actions; the restart tests wait on isIdle() before checking results.
    pages::ActionContext actions;
    pages::SupervisorControl engine;
};

} // namespace

class RetrievalTuningTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    // Fails early unless the temporary home exists, then redirects the user folders and HOME and
    // checks that the config path lies inside it, so no test writes a real config.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        test::useTemporaryUserFolders(m_home.filePath(u"user"_s));
        qputenv("HOME", QFile::encodeName(m_home.filePath(u"home"_s)));
        QVERIFY(configPath().startsWith(m_home.path()));
    }

    // Before each test, the whole config folder is removed, so every test starts without a file.
    void init() { QDir(QFileInfo(configPath()).absolutePath()).removeRecursively(); }

    void fileValuesAreShownAndTheTuningStartsClean()
    {
        writeConfig(handWritten);
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        // Construction does not read the file; until readFile() runs, the tuning holds the
        // defaults.
        QCOMPARE(tuning.tuning(), Tuning()); // the defaults until the file is read
        tuning.readFile();
        // Field order is mmr lambda, then frequency, recency, centrality, task impact and
        // confirmations.
        QCOMPARE(tuning.tuning(), (Tuning{0.333, 0.25, 0.30, 0.15, 0.20, 0.10}));
        QVERIFY(!tuning.isDirty());
        QCOMPARE(RetrievalTuningState::sumWarning(tuning.tuning()), std::nullopt);
    }

    // A warning appears when the five weights differ from 1 by more than 0.05; mmr lambda is not
    // counted. Example: 0.25+0.3+0.2+0.2+0.15 sums to 1.10, shown with two decimals.
    void sumWarning_data()
    {
        QTest::addColumn<Tuning>("tuning");
        QTest::addColumn<QString>("warning");
        QTest::newRow("defaults add up to 1") << Tuning() << QString();
        QTest::newRow("frequency raised to 0.25")
            << Tuning{0.7, 0.25, 0.3, 0.2, 0.2, 0.15} << u"Weights sum to 1.10 — the importance formula expects ≈1.0."_s;
        QTest::newRow("mmr lambda is not a weight") << Tuning{0.0, 0.15, 0.3, 0.2, 0.2, 0.15} << QString();
        // On the 0.05 threshold the double-precision sum in field order decides.
        QTest::newRow("just below 1.05") << Tuning{0.7, 0.2, 0.3, 0.2, 0.2, 0.15} << QString();
        // 0.05+0.3+0.2+0.2+0.2 falls past the threshold in double arithmetic, so it warns and
        // prints 0.95.
        QTest::newRow("0.95, a hair beyond the threshold")
            << Tuning{0.7, 0.05, 0.3, 0.2, 0.2, 0.2} << u"Weights sum to 0.95 — the importance formula expects ≈1.0."_s;
        // Even all-zero weights produce a warning, with the sum printed as 0.00.
        QTest::newRow("all zero") << Tuning{0.7, 0, 0, 0, 0, 0} << u"Weights sum to 0.00 — the importance formula expects ≈1.0."_s;
    }
    void sumWarning()
    {
        QFETCH(Tuning, tuning);
        QFETCH(QString, warning);
        // value_or turns "no warning" into an empty string, matching the rows with an empty
        // QString.
        QCOMPARE(RetrievalTuningState::sumWarning(tuning).value_or(QString()), warning);
    }

    void slidersSnapToTheirStepAndAlwaysMarkTheTuningEdited()
    {
        writeConfig(handWritten);
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.readFile();
        // Back to the value it had: still an edit.
        tuning.setValue(Field::frequency, 0.25);
        QVERIFY(tuning.isDirty());
        QCOMPARE(tuning.tuning(), (Tuning{0.333, 0.25, 0.30, 0.15, 0.20, 0.10}));

        // setValue snaps each value to its step: 0.15000000000000002 becomes exactly 0.15, and
        // 0.1+0.2 becomes exactly 0.3. Values above 1 are clamped to 1.0.
        tuning.setValue(Field::recency, 0.15000000000000002);
        QVERIFY(tuning.value(Field::recency) == 0.15); // exactly, not merely close
        tuning.setValue(Field::centrality, 0.1 + 0.2);
        QVERIFY(tuning.value(Field::centrality) == 0.3);
        tuning.setValue(Field::taskImpact, 1.7);
        QCOMPARE(tuning.value(Field::taskImpact), 1.0);

        // A reload puts the file's values back and keeps the tuning edited.
        tuning.readFile();
        QCOMPARE(tuning.value(Field::recency), 0.30);
        QVERIFY(tuning.isDirty());
    }

    // Saving sets the six keys with two decimals and leaves every other byte as it was.
    void saveWritesTheSixKeysInPlace()
    {
        writeConfig(handWritten);
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.readFile();
        tuning.setValue(Field::confirmations, 0.15);
        // The restart prompt appears only after a successful save, never from an edit alone.
        QVERIFY(!tuning.needsRestart());
        tuning.save();
        QCOMPARE(tuning.saveError(), std::nullopt);
        QVERIFY(!tuning.isDirty());
        QVERIFY(tuning.needsRestart());
        // The file gets 0.33 while memory keeps 0.333, so the next save rounds the value again.
        QCOMPARE(tuning.value(Field::mmrLambda), 0.333); // kept unrounded in memory

        QByteArray expected = handWritten;
        // The rewritten mmr line loses its indentation and its trailing comment. Only these two
        // lines change; every other byte of the file stays the same.
        expected.replace("    mmr_lambda = 0.333   # tried\n", "mmr_lambda = 0.33\n");
        expected.replace("confirmations = 0.10\n", "confirmations = 0.15\n");
        QCOMPARE(configBytes(), expected);

        // Parsing the file confirms that untouched keys such as top_k and server.port keep their
        // values.
        const QJsonObject parsed = parsedConfig();
        const QJsonObject retrieval = parsed.value(u"retrieval"_s).toObject();
        QCOMPARE(retrieval.value(u"mmr_lambda"_s).toDouble(), 0.33);
        QCOMPARE(retrieval.value(u"top_k"_s).toInt(), 12);
        const QJsonObject weights = retrieval.value(u"weights"_s).toObject();
        QCOMPARE(weights.value(u"frequency"_s).toDouble(), 0.25);
        QCOMPARE(weights.value(u"task_impact"_s).toDouble(), 0.2);
        QCOMPARE(weights.value(u"confirmations"_s).toDouble(), 0.15);
        QCOMPARE(parsed.value(u"server"_s).toObject().value(u"port"_s).toInt(), 8080);
    }

    // No file exists here. readFile() on a missing file leaves the defaults and a clean state, and
    // reset still counts as an edit.
    void resetThenSaveIntoAMissingFileWritesTheDefaults()
    {
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.readFile();
        QVERIFY(!tuning.isDirty());
        tuning.resetToDefaults(); // already the defaults: still enables saving
        QVERIFY(tuning.isDirty());
        tuning.save();
        QVERIFY(tuning.needsRestart());
        const QByteArray bytes = configBytes();
        // Each default is written with two decimals.
        for (const char *line : {"mmr_lambda = 0.70\n", "frequency = 0.15\n", "recency = 0.30\n", "centrality = 0.20\n",
                                 "task_impact = 0.20\n", "confirmations = 0.15\n"})
            QVERIFY2(bytes.contains(line), line);
        const QJsonObject parsed = parsedConfig();
        // A file written from nothing holds only the retrieval table, with mmr_lambda and a
        // weights subtable.
        QCOMPARE(parsed.keys(), QStringList{u"retrieval"_s});
        const QJsonObject retrieval = parsed.value(u"retrieval"_s).toObject();
        QCOMPARE(retrieval.keys(), (QStringList{u"mmr_lambda"_s, u"weights"_s}));
        QCOMPARE(
            retrieval.value(u"weights"_s).toObject().toVariantMap(),
            (QVariantMap{
                {u"frequency"_s, 0.15}, {u"recency"_s, 0.3}, {u"centrality"_s, 0.2}, {u"task_impact"_s, 0.2}, {u"confirmations"_s, 0.15}}));
    }

    // A failed save reports the path and keeps the edits, the dirty state and an earlier prompt;
    // the next successful save clears the error.
    void failedSaveKeepsEverythingAndSaysWhere()
    {
        // Edits and saves without reading first. With no file present, this save creates one and
        // raises the restart prompt.
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.setValue(Field::frequency, 0.4);
        tuning.save();
        QVERIFY(tuning.needsRestart());

        const QString folder = QFileInfo(configPath()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file where the config folder should be makes the write fail.
        QFile blocker(folder); // a file where the data folder should be: unwritable even for root
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        tuning.setValue(Field::recency, 0.5);
        tuning.save();
        // The error names the full config path. The edit, the dirty state and the earlier restart
        // prompt all remain.
        QCOMPARE(tuning.saveError(), std::optional(u"Cannot write "_s + configPath()));
        QVERIFY(tuning.isDirty());
        QVERIFY(tuning.needsRestart());
        QCOMPARE(tuning.value(Field::recency), 0.5);

        QVERIFY(QFile::remove(folder));
        // Once the blocking file is gone, the next save succeeds: it clears the error and the
        // dirty state and raises the restart prompt again.
        tuning.restartNow();
        tuning.save();
        QCOMPARE(tuning.saveError(), std::nullopt);
        QVERIFY(tuning.needsRestart());
        QVERIFY(!tuning.isDirty());
    }

    // Byte 0xE9 makes the file invalid UTF-8. The save refuses with the same "Cannot write" error,
    // leaves the bytes as they were, and raises no restart prompt.
    void aFileThatIsNotUtf8IsLeftUntouched()
    {
        const QByteArray latin1 = "[server]\nname = \"caf\xe9\"\n[retrieval]\nmmr_lambda = 0.5\n";
        writeConfig(latin1);
        TuningEnvironment environment;
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.resetToDefaults();
        tuning.save();
        QCOMPARE(tuning.saveError(), std::optional(u"Cannot write "_s + configPath()));
        QCOMPARE(configBytes(), latin1);
        QVERIFY(!tuning.needsRestart());
    }

    // "Restart now" drops the prompt at once and the supervisor restarts the engine.
    void restartNowRestartsTheEngineThroughTheSupervisor()
    {
        // Runs a real engine process in its own temporary home, with short timings so starting and
        // stopping are quick.
        QTemporaryDir engineHome;
        engine::ServerTimings timings;
        timings.runningDelay = 50ms;
        timings.statusInterval = 100ms;
        timings.stopGrace = 1000ms;
        timings.quitGrace = 1000ms;
        engine::EngineHome home(engineHome.path());
        QDir().mkpath(home.olvaneDir());
        engine::ServerManager manager(home, timings);
        manager.setServerBinaryPath(test::standInEnginePath());
        api::ApiClient client;
        client.setServerManager(&manager);
        client.startServer();
        QTRY_VERIFY(manager.isRunning());
        // Keeps the first process id. A restart is shown by a new, different id and by the old
        // process ending.
        const qint64 oldPid = manager.engineProcessId();
        QVERIFY(oldPid > 0);

        TuningEnvironment environment(&client);
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.resetToDefaults();
        tuning.save();
        QVERIFY(tuning.needsRestart());
        // The prompt drops at once, before the engine has actually restarted.
        tuning.restartNow();
        QVERIFY(!tuning.needsRestart());
        QTRY_VERIFY_WITH_TIMEOUT(manager.engineProcessId() != 0 && manager.engineProcessId() != oldPid, 5000);
        QTRY_VERIFY(!test::processAlive(oldPid));
        QTRY_VERIFY(manager.isRunning());
        // The restart runs as an action, so waiting for idle means it has finished before
        // restartFailure is checked.
        QTRY_VERIFY(environment.actions.isIdle());
        QVERIFY(!tuning.needsRestart());
        QCOMPARE(tuning.restartFailure(), std::nullopt);
        // Stops the engine so the process does not outlive the test.
        manager.shutdownNow();
    }

    // Without a supervisor nothing restarts: the prompt comes back and says why.
    void restartNowWithoutASupervisorKeepsThePrompt()
    {
        // This client has no server manager set.
        api::ApiClient client;
        TuningEnvironment environment(&client);
        RetrievalTuningState tuning(configPath(), environment.env());
        tuning.resetToDefaults();
        tuning.save();
        tuning.restartNow();
        // The failure is reported after the action ends, and the restart prompt returns with it.
        QTRY_VERIFY(environment.actions.isIdle());
        QVERIFY(tuning.needsRestart());
        QCOMPARE(tuning.restartFailure(), std::optional(u"Could not restart the engine: Olvane has no local engine to restart."_s));
    }
};

// No GUI is needed, only files and processes.
QTEST_GUILESS_MAIN(RetrievalTuningTest)
#include "tst_retrievaltuning.moc"
