/*
 * Tests FineTuningState against a fake engine and a scripted save dialog provided by PageRig and
 * SaveAnswer. Most cases drive the export, which asks the save chooser for a path first, then
 * sends one GET to /v1/finetune/sample built from the page's filters, and then writes one compact
 * JSON line per array element. exportAndCatch turns anything the export throws into the text the
 * button's alert would show, so each case compares either nullopt or that exact text. The
 * remaining cases check how typed sample counts are parsed and how the three load reads report
 * failures and keep earlier figures.
 */
#include "pages/PageFakes.h"
#include "pages/operations/FineTuningFixtures.h"
#include "support/NoFileGrows.h"
#include "support/TestSupport.h"

#include "pages/operations/FineTuningState.h"
#include "ui/LoadState.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using finetunetest::SaveAnswer;
using pages::FineTuningState;
using pagetest::PageRig;
using test::HttpResponse;

namespace {

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to an expected empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failing QVERIFY here only returns from this helper, but it still marks the calling test as
// failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the export and returns what it threw for the button, worded as the button words it.
std::optional<QString> exportAndCatch(FineTuningState &state)
{
    // waitForTask runs the export to completion and lets its exception reach the catch below.
    try {
        test::waitForTask(state.exportDataset());
    } catch (...) {
        // The catch-all keeps whatever type was thrown, and errorDescription words it the way the
        // button's alert does.
        return ui::errorDescription(std::current_exception());
    }
    return std::nullopt;
}

using FilterChange = std::function<void(FineTuningState &)>;

} // namespace

// Registered so a lambda of this type can be a QTest data column.
Q_DECLARE_METATYPE(FilterChange)

class FineTuningStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samplePathFollowsTheFilters_data()
    {
        using Change = FilterChange;
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("target");
        // With no change the path carries the defaults: 200 samples, format default,
        // min_importance 0.0 and lifecycle activated, in this order.
        QTest::newRow("initial") << Change([](FineTuningState &) {})
                                 << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=0.0&lifecycle=activated");
        // The expected target puts memory_type and space between min_importance and lifecycle; the
        // comparison is byte for byte, so the parameter order matters.
        QTest::newRow("memory type and space before lifecycle")
            << Change([](FineTuningState &s) {
                   s.setMemoryType(u"episodic"_s);
                   s.setSpace(u"user"_s);
               })
            << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=0.0&memory_type=episodic&space=user&lifecycle=activated");
        // Setting "any" drops the memory_type and space parameters entirely, rather than sending
        // them with the value any.
        QTest::newRow("any again removes them")
            << Change([](FineTuningState &s) {
                   s.setMemoryType(u"episodic"_s);
                   s.setSpace(u"org"_s);
                   s.setMemoryType(u"any"_s);
                   s.setSpace(u"any"_s);
               })
            << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=0.0&lifecycle=activated");
        // 3 * 0.05 is 0.15000000000000002; the slider stores 3 / 20.
        QTest::newRow("third step") << Change([](FineTuningState &s) { s.setMinImportance(0.05 * 3); })
                                    << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=0.15&lifecycle=activated");
        // 0.71 lies between the steps 0.70 and 0.75 and is sent as 0.7.
        QTest::newRow("between steps snaps") << Change([](FineTuningState &s) { s.setMinImportance(0.71); })
                                             << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=0.7&lifecycle=activated");
        // The right end is written with one decimal as 1.0, in the same form as the default 0.0.
        QTest::newRow("right end") << Change([](FineTuningState &s) { s.setMinImportance(1.0); })
                                   << QByteArray("/v1/finetune/sample?n_samples=200&format=default&min_importance=1.0&lifecycle=activated");
        QTest::newRow("typed count, format and lifecycle")
            << Change([](FineTuningState &s) {
                   // A negative typed count is accepted and sent unchanged as n_samples=-5.
                   QVERIFY(s.setSamplesText(u"-5"_s));
                   s.setFormat(u"chatml"_s);
                   s.setLifecycle(u"archived"_s);
               })
            << QByteArray("/v1/finetune/sample?n_samples=-5&format=chatml&min_importance=0.0&lifecycle=archived");
        QTest::newRow("zero samples") << Change([](FineTuningState &s) { QVERIFY(s.setSamplesText(u"0"_s)); })
                                      << QByteArray("/v1/finetune/sample?n_samples=0&format=default&min_importance=0.0&lifecycle=activated");
    }
    // Every row gives the dialog a path so that the request is actually sent, and exactly one
    // sample request is expected per export.
    void samplePathFollowsTheFilters()
    {
        QFETCH(FilterChange, change);
        QFETCH(QByteArray, target);
        PageRig rig;
        // An empty array makes the export succeed without any sample data to write.
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        FineTuningState state(rig.env());
        QTemporaryDir dir;
        SaveAnswer answer{dir.filePath(u"set.jsonl"_s), {}};
        state.setSaveFileChooser(answer.chooser());
        change(state);
        // nullopt means the export threw nothing.
        QCOMPARE(exportAndCatch(state), std::nullopt);
        const auto sent = rig.peer->requests("GET", "/v1/finetune/sample");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().target, target);
    }

    void samplesTakeDigitsWithALeadingMinusOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("samples");
        // A row expecting 200 is a rejected one, because setSamplesText is checked against samples
        // != 200 and a rejected text leaves the default 200. No row may therefore accept a literal
        // 200.
        QTest::newRow("digits") << u"1500"_s << qint64(1500);
        QTest::newRow("minus") << u"-3"_s << qint64(-3);
        QTest::newRow("grouping") << u"1,000"_s << qint64(200);
        QTest::newRow("plus") << u"+5"_s << qint64(200);
        QTest::newRow("spaces") << u" 5"_s << qint64(200);
        QTest::newRow("empty") << QString() << qint64(200);
        QTest::newRow("fraction") << u"2.5"_s << qint64(200);
        // Twenty nines exceed the qint64 maximum of about 9.2e18, so the text is rejected and the
        // count keeps its default.
        QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s << qint64(200);
    }
    void samplesTakeDigitsWithALeadingMinusOnly()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, samples);
        PageRig rig;
        FineTuningState state(rig.env());
        QCOMPARE(state.setSamplesText(typed), samples != 200);
        // The count afterwards is the parsed value on acceptance and the unchanged default on
        // rejection.
        QCOMPARE(state.samples(), samples);
    }

    void exportWritesCanonicalLinesByteForByte()
    {
        PageRig rig;
        const QByteArray answer = R"([{"b": 1, "a": {"d": "x/y", "c": "caf\u00e9 ✓"}, "n": 1.50},
                                     {"z": null, "a": [2.0, {"k": "v", "e": true}]}, "bare"])";
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json(answer));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"set.jsonl"_s);
        // The older content has to be replaced entirely, not appended to.
        writeFile(path, "an older dataset that is replaced\n");
        FineTuningState state(rig.env());
        state.setFormat(u"flywheel"_s);
        SaveAnswer save{path, {}};
        state.setSaveFileChooser(save.chooser());

        QCOMPARE(exportAndCatch(state), std::nullopt);
        // The offered name follows the chosen format, here olvane_finetune_flywheel.jsonl.
        QCOMPARE(save.offered, QStringList{u"olvane_finetune_flywheel.jsonl"_s});
        // Keys come out sorted with no spaces, the non-ASCII text as raw UTF-8 bytes, the slash
        // escaped as \/, 1.50 as 1.5 and 2.0 as 2. Lines are joined by a newline with none after
        // the last, and the bare string is a line of its own.
        const QByteArray expected = "{\"a\":{\"c\":\"caf\xc3\xa9 \xe2\x9c\x93\",\"d\":\"x\\/y\"},\"b\":1,\"n\":1.5}\n"
                                    "{\"a\":[2,{\"e\":true,\"k\":\"v\"}],\"z\":null}\n"
                                    "\"bare\"";
        const QByteArray written = readAll(path);
        QCOMPARE(written, expected);
        // Each line is the element it came from.
        const QList<QByteArray> lines = written.split('\n');
        const QJsonArray elements = QJsonDocument::fromJson(answer).array();
        QCOMPARE(lines.size(), elements.size());
        // Only the first two elements are objects; the third is the bare string, so the loop stops
        // at 2.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QJsonDocument::fromJson(lines.at(i)).object(), elements.at(i).toObject());
        // The count covers every element written, including the bare string, so it is 3.
        QCOMPARE(state.exportedCount(), std::optional<qint64>(3));
        QCOMPARE(state.exportError(), std::nullopt);
    }

    void emptyArrayWritesAnEmptyFile()
    {
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"empty.jsonl"_s);
        writeFile(path, "old");
        FineTuningState state(rig.env());
        SaveAnswer save{path, {}};
        state.setSaveFileChooser(save.chooser());
        // An empty array replaces "old" with an empty file and sets the count to 0, which differs
        // from having no count at all.
        QCOMPARE(exportAndCatch(state), std::nullopt);
        QCOMPARE(readAll(path), QByteArray());
        QCOMPARE(state.exportedCount(), std::optional<qint64>(0));
    }

    void objectAnswerShowsTheShapeTextAndWritesNothing()
    {
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json(R"({"samples": []})"));
        FineTuningState state(rig.env());
        QTemporaryDir dir;
        SaveAnswer save{dir.filePath(u"never.jsonl"_s), {}};
        state.setSaveFileChooser(save.chooser());
        // A top-level object is not thrown: the export returns normally, shows the shape text
        // beside the button and leaves the count unset.
        QCOMPARE(exportAndCatch(state), std::nullopt);
        // The chosen path is never created, because nothing is written for an object answer.
        QVERIFY(!QFile::exists(*save.path));
        QCOMPARE(state.exportError(), std::optional(u"Unexpected response shape from server."_s));
        QCOMPARE(state.exportedCount(), std::nullopt);
    }

    // The place is asked before anything is sent: a cancelled dialog sends nothing.
    void cancelledDialogSendsNothing()
    {
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        FineTuningState state(rig.env());
        // A default SaveAnswer holds no path, so every dialog reads as cancelled.
        SaveAnswer save;
        state.setSaveFileChooser(save.chooser());
        QCOMPARE(exportAndCatch(state), std::nullopt);
        // The default format appears in the offered name even when the dialog is cancelled.
        QCOMPARE(save.offered, QStringList{u"olvane_finetune_default.jsonl"_s});
        QVERIFY(rig.peer->requests("GET", "/v1/finetune/sample").isEmpty());
        // No action is started, so the action context stays idle.
        QVERIFY(rig.actions->isIdle());
    }

    void cancellingTheDialogClearsThePreviousText()
    {
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[{\"a\":1}]"));
        QTemporaryDir dir;
        FineTuningState state(rig.env());
        SaveAnswer save{dir.filePath(u"first.jsonl"_s), {}};
        state.setSaveFileChooser(save.chooser());
        QCOMPARE(exportAndCatch(state), std::nullopt);
        QCOMPARE(state.exportedCount(), std::optional<qint64>(1));

        // Clearing the path cancels the second dialog. The earlier count of 1 is then cleared
        // instead of kept, and no error text takes its place.
        save.path.reset();
        QCOMPARE(exportAndCatch(state), std::nullopt);
        QCOMPARE(save.offered.size(), 2);
        QCOMPARE(state.exportedCount(), std::nullopt);
        QCOMPARE(state.exportError(), std::nullopt);
    }

    // Failures go to the button's alert; nothing is written and no text stays beside it.
    void failuresAreThrownAndWriteNothing_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QString>("alert");
        // Engine errors are worded "HTTP <status>: <body>".
        QTest::newRow("engine error") << HttpResponse::text("sampler crashed", 500) << u"HTTP 500: sampler crashed"_s;
        // Truncated JSON and a top-level string share one alert, unlike a top-level object, which
        // only sets the shape text.
        QTest::newRow("not json") << HttpResponse::json("[{\"a\":1},")
                                  << u"The server's answer is not a JSON array or object."_s;
        QTest::newRow("bare top-level value") << HttpResponse::json("\"text\"")
                                              << u"The server's answer is not a JSON array or object."_s;
        // 1e400 is beyond the range of a double. The whole export fails even though the first
        // element is fine, and nothing is written.
        QTest::newRow("number without a finite value") << HttpResponse::json("[{\"a\":1},{\"a\":1e400}]")
                                                       << u"A sample holds a number too large to write."_s;
    }
    void failuresAreThrownAndWriteNothing()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QString, alert);
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[]"));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kept.jsonl"_s);
        writeFile(path, "kept");
        FineTuningState state(rig.env());
        SaveAnswer save{path, {}};
        state.setSaveFileChooser(save.chooser());
        QCOMPARE(exportAndCatch(state), std::nullopt); // a first export leaves its text

        // Replacing the route changes only the answer for the second export; the dialog still
        // returns the same path.
        rig.peer->route("GET", "/v1/finetune/sample", response);
        // The first export wrote an empty file over "kept", so the content is restored to show
        // that the failed export leaves it untouched.
        writeFile(path, "kept");
        QCOMPARE(exportAndCatch(state), std::optional(alert));
        QCOMPARE(save.offered.size(), 2);
        QCOMPARE(readAll(path), QByteArray("kept"));
        // A failure clears the count left by the first export, and no shape text replaces it.
        QCOMPARE(state.exportedCount(), std::nullopt);
        QCOMPARE(state.exportError(), std::nullopt);
    }

    void failedWriteLeavesTheExistingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("reason"); // empty: any
        // The longest name a folder takes: the save's temporary file beside it cannot be made.
        QTest::newRow("no temporary file") << QString(245, u'd') + u".jsonl"_s << false << QString();
        // The lines are buffered and only the flush finds the disk full.
        QTest::newRow("disk full") << u"set.jsonl"_s << true << QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    void failedWriteLeavesTheExistingFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, diskFull);
        QFETCH(QString, reason);
        PageRig rig;
        rig.peer->route("GET", "/v1/finetune/sample", HttpResponse::json("[{\"a\":1}]"));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeFile(path, "the user's dataset");
        FineTuningState state(rig.env());
        SaveAnswer save{path, {}};
        state.setSaveFileChooser(save.chooser());
        // The finished signal is counted to check that one failed action is reported per export.
        QSignalSpy ended(rig.actions.get(), &pages::ActionContext::finished);
        std::optional<QString> alert;
        {
            // NoFileGrows exists only inside this block, so the writes and reads after the block
            // are not limited by it.
            std::optional<test::NoFileGrows> full;
            if (diskFull)
                full.emplace();
            alert = exportAndCatch(state);
        }
        QVERIFY(alert.has_value());
        // The alert must name the path and end with a non-empty reason after the colon; the exact
        // reason is compared only for the disk-full row.
        QVERIFY2(alert->startsWith(u"Cannot write "_s + path + u": "_s) && !alert->endsWith(u": "_s), qPrintable(*alert));
        if (!reason.isEmpty())
            QCOMPARE(*alert, u"Cannot write "_s + path + u": "_s + reason);
        QCOMPARE(ended.size(), 1);
        // The second argument of finished carries the outcome, whose message prefixes the alert
        // with "Could not export the dataset: ".
        const auto outcome = ended.first().at(1).value<pages::ActionOutcome>();
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.message, u"Could not export the dataset: "_s + *alert);
        QCOMPARE(readAll(path), QByteArray("the user's dataset"));
        // Only the user's file remains in the folder, so no temporary file is left behind after
        // the failure.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QCOMPARE(state.exportedCount(), std::nullopt);
    }

    // The first failure in the order stats, suggestions, biases is the one reported, however fast
    // the others fail; a failed reload after a good one keeps the figures.
    void loadFailureRules()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        // Stats fails 150 ms late while the biases read fails at once. The reported failure is
        // still the stats one, because the order of the reads decides which failure is reported,
        // not their timing.
        rig.peer->route("GET", "/v1/finetune/stats", HttpResponse::text("stats down", 503).after(std::chrono::milliseconds(150)));
        rig.peer->route("GET", "/v1/finetune/weight-bias", HttpResponse::text("bias down", 500));
        FineTuningState state(rig.env());
        QCoro::waitFor(state.reload());
        QCOMPARE(state.failure(), std::optional(u"HTTP 503: stats down"_s));
        QVERIFY(!state.hasContent());
        // Nothing is applied from a failed first load: there is no content and no suggestion rows.
        QCOMPARE(state.suggestions()->rowCount(), 0);

        // Statistics fine, suggestions failing: still nothing applied.
        finetunetest::serveLoad(*rig.peer);
        // Only the suggestions read fails in this reload, while stats and biases answer normally.
        rig.peer->route("GET", "/v1/finetune/weight-suggestions", HttpResponse::text("no model", 500));
        QCoro::waitFor(state.reload());
        QCOMPARE(state.failure(), std::optional(u"HTTP 500: no model"_s));
        // The statistics succeeded but are not applied, because nothing from a load is applied
        // unless all three reads succeed.
        QVERIFY(!state.stats());

        // All three reads succeed here, so 7 turns, the two suggestions and the one bias are
        // shown.
        finetunetest::serveLoad(*rig.peer, 7);
        QCoro::waitFor(state.reload());
        QCOMPARE(state.failure(), std::nullopt);
        QCOMPARE(state.turnsWithFeedback(), 7);
        QCOMPARE(state.suggestions()->rowCount(), 2);
        QCOMPARE(state.biases()->rowCount(), 1);

        // This reload fails on biases. Its 9 turns and empty lists are therefore not applied, and
        // the figures from the previous good load stay.
        finetunetest::serveLoad(*rig.peer, 9, R"({"suggestions":[]})", R"({"biases":[]})");
        rig.peer->route("GET", "/v1/finetune/weight-bias", HttpResponse::text("bias down", 500));
        QCoro::waitFor(state.reload());
        QCOMPARE(state.turnsWithFeedback(), 7);
        QCOMPARE(state.suggestions()->rowCount(), 2);
        QCOMPARE(state.biases()->rowCount(), 1);
        QVERIFY(state.hasContent()); // so the view keeps the sections
    }

    void reloadsWhenTheEngineComesBack()
    {
        PageRig rig;
        finetunetest::serveLoad(*rig.peer);
        FineTuningState state(rig.env());
        // Showing the page starts the first load. The QTRY macros keep the event loop running
        // until the expected request count appears.
        state.shown();
        QTRY_COMPARE(rig.peer->requests("GET", "/v1/finetune/stats").size(), 1);
        // The monitor reporting the engine online starts a second load, which shows up as a second
        // stats request.
        rig.monitor->comeOnline();
        QTRY_COMPARE(rig.peer->requests("GET", "/v1/finetune/stats").size(), 2);
        // The test ends only after the second load has finished.
        QTRY_VERIFY(!state.isLoading());
    }
};

// QTEST_MAIN supplies the main function that runs every private slot of FineTuningStateTest as a
// test case.
QTEST_MAIN(FineTuningStateTest)
#include "tst_finetuningstate.moc"
