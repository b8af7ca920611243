// The workers page's state against the HTTP peer: worker switches, the queue and coverage
// details, the error line, overlapping loads, the preview's runs and leaving mid-load.
#include "WorkersFixtures.h"
#include "pages/PageFakes.h"
#include "pages/operations/RetrievalTuningState.h"
#include "pages/operations/SearchPreviewModel.h"
#include "pages/operations/SearchPreviewState.h"
#include "pages/operations/WorkersState.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::WorkersState;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpRequest;
using test::HttpResponse;
using Status = WorkersState::WorkerStatus;

namespace {

// The six rows' status words, in display order.
QStringList statuses(const WorkersState &state)
{
    // Maps each worker row, in display order, through statusWord.
    QStringList words;
    for (const auto &row : WorkersState::workerRows())
        words.append(WorkersState::statusWord(state.workerStatus(row.key)));
    return words;
}

// Runs one whole reload and waits for it on the event loop.
void loadOnce(WorkersState &state)
{
    QCoro::waitFor(state.reload());
}

// Collects the memory content of each preview hit, in result order.
QStringList previewContents(const WorkersState &state)
{
    QStringList contents;
    for (const auto &hit : state.preview()->results()->results())
        contents.append(hit.memory.content);
    return contents;
}

} // namespace

// m_dir lives as long as the test object, so every test shares it. Only
// reloadsReplaceUnsavedTuningWithTheFile writes a file at configPath.
class WorkersStateTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString configPath() const { return m_dir.filePath(u"home/.olvane/config.toml"_s); }

private Q_SLOTS:
    void workerRowsFollowTheWorkersObject_data()
    {
        QTest::addColumn<QByteArray>("workers");
        QTest::addColumn<QStringList>("expected");
        const QString u = u"unknown"_s, on = u"enabled"_s, off = u"disabled"_s;
        // The "all six" row gives the display order: embedder, conversation, extractor,
        // reconciler, observation, relation_extraction.
        QTest::newRow("one on, one off") << QByteArray(R"({"embedder_enabled":true,"extractor_enabled":false})")
                                         << QStringList{on, u, off, u, u, u};
        // Only JSON true/false and the numbers 1 and 0 set a status. The string "true", the number
        // 2 and null all stay "unknown".
        QTest::newRow("numbers 1 and 0 count, strings and other numbers are skipped") << QByteArray(
            R"({"embedder_enabled":"true","conversation_enabled":1,"extractor_enabled":0,"reconciler_enabled":2,"observation_enabled":null})")
                                                                                      << QStringList{u, on, off, u, u, u};
        QTest::newRow("all six") << QByteArray(
            R"({"embedder_enabled":true,"conversation_enabled":true,"extractor_enabled":true,)"
            R"("reconciler_enabled":false,"observation_enabled":false,"relation_extraction_enabled":true})")
                                 << QStringList{on, on, on, off, off, on};
        QTest::newRow("empty object") << QByteArray("{}") << QStringList{u, u, u, u, u, u};
    }
    void workerRowsFollowTheWorkersObject()
    {
        QFETCH(QByteArray, workers);
        QFETCH(QStringList, expected);
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        WorkersState state(rig.env(), configPath());
        // Before any load, every row reads "unknown".
        QCOMPARE(statuses(state), QStringList(6, u"unknown"_s));
        loadOnce(state);
        // This is the fixture's own baseline. Afterwards, a key missing from the new object goes
        // back to "unknown": the "one on, one off" row expects conversation, enabled here, as
        // unknown. So each answer replaces the rows rather than merging into them.
        QCOMPARE(statuses(state), QStringList({u"enabled"_s, u"enabled"_s, u"disabled"_s, u"enabled"_s, u"disabled"_s, u"unknown"_s}));

        rig.peer->route("GET", "/v1/debug/config", HttpResponse::json("{\"workers\":" + workers + "}"));
        loadOnce(state);
        QCOMPARE(statuses(state), expected);
        QCOMPARE(state.loadError(), std::nullopt);
    }

    void membersNoRowNamesAreKept()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        // gc_enabled has no row of its own, but workersConfig still keeps it with its value.
        rig.peer->route("GET", "/v1/debug/config", HttpResponse::json(R"({"workers":{"gc_enabled":true,"embedder_enabled":false}})"));
        WorkersState state(rig.env(), configPath());
        loadOnce(state);
        QCOMPARE(state.workersConfig(), (QMap<QString, bool>{{u"gc_enabled"_s, true}, {u"embedder_enabled"_s, false}}));
    }

    // No "workers" object, a failed read and a body that is not JSON all leave the rows as they
    // were; only the last two show the error line, which the next JSON answer clears.
    void failedOrIncompleteDebugConfigurationKeepsTheRows_data()
    {
        // Each answer is paired with the start of the expected error. An empty string means no
        // error is expected.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("no workers member") << HttpResponse::json(R"({"server":{}})") << QString();
        QTest::newRow("workers is not an object") << HttpResponse::json(R"({"workers":[true]})") << QString();
        QTest::newRow("top level is an array") << HttpResponse::json(R"([1,2])") << QString();
        QTest::newRow("engine error") << HttpResponse::text("config locked", 503) << u"HTTP 503: config locked"_s;
        QTest::newRow("not JSON") << HttpResponse::text("<html>") << u"The server's answer could not be read"_s;
    }
    void failedOrIncompleteDebugConfigurationKeepsTheRows()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(QString, error);
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        WorkersState state(rig.env(), configPath());
        loadOnce(state);
        const QStringList before = statuses(state);

        rig.peer->route("GET", "/v1/debug/config", answer);
        loadOnce(state);
        QCOMPARE(statuses(state), before);
        // Checks only the start of the message, since an unreadable body may add more text. On
        // failure it prints the actual error, or "(none)".
        QVERIFY2(state.loadError().value_or(QString()).startsWith(error), qPrintable(state.loadError().value_or(u"(none)"_s)));
        QCOMPARE(state.loadError().has_value(), !error.isEmpty());
        // The rest of the load still ran.
        QCOMPARE(state.workerDetail(u"conversation_enabled"_s), std::optional(u"3 queued"_s));

        // Serving the fixtures again restores a good config, and the next load clears the error
        // line.
        workerstest::serveEngine(*rig.peer);
        loadOnce(state);
        QCOMPARE(state.loadError(), std::nullopt);
    }

    void unreachableEngineWordsTheErrorForPeople()
    {
        PageRig rig;
        // A loopback port where the test expects nothing to accept the connection. The error is a
        // plain sentence, and the queue count stays empty.
        rig.api->setBaseUrl(u"http://127.0.0.1:1"_s);
        WorkersState state(rig.env(), configPath());
        loadOnce(state);
        QCOMPARE(state.loadError(), std::optional(u"Can't reach the Olvane server."_s));
        QCOMPARE(state.pendingConversations(), std::nullopt);
    }

    void details()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        // Config fails with 500 while the queue reports 0 pending.
        rig.peer->route("GET", "/v1/debug/config", HttpResponse::text("down", 500));
        rig.peer->route("GET", "/v1/ingest/conversation/stats", HttpResponse::json(R"({"pending":0})"));
        WorkersState state(rig.env(), configPath());
        // There is no detail before the first load.
        QCOMPARE(state.workerDetail(u"embedder_enabled"_s), std::nullopt);
        loadOnce(state);
        // A failed debug read next to both details.
        QVERIFY(state.loadError());
        // Zero pending still gives a detail, "0 queued".
        QCOMPARE(state.workerDetail(u"conversation_enabled"_s), std::optional(u"0 queued"_s));
        QCOMPARE(state.workerDetail(u"embedder_enabled"_s), std::optional(u"87/100 recent memories embedded"_s));
        // Workers other than the conversation and embedder ones have no detail.
        QCOMPARE(state.workerDetail(u"extractor_enabled"_s), std::nullopt);

        const QList<HttpRequest> memories = rig.peer->requests("GET", "/v1/memories");
        QCOMPARE(memories.size(), 1);
        // Memories are asked for with limit=100&recent=true. Coverage is then posted with those
        // 100 ids, m1 to m100 in order.
        QCOMPARE(memories.first().target, QByteArray("/v1/memories?limit=100&recent=true"));
        const QList<HttpRequest> coverage = rig.peer->requests("POST", "/v1/embeddings/coverage");
        QCOMPARE(coverage.size(), 1);
        const QJsonArray ids = QJsonDocument::fromJson(coverage.first().body).object().value(u"memory_ids"_s).toArray();
        QCOMPARE(ids.size(), 100);
        QCOMPARE(ids.first().toString(), u"m1"_s);
        QCOMPARE(ids.last().toString(), u"m100"_s);

        // A queue read the engine does not know drops the detail and reports nothing.
        rig.peer->route("GET", "/v1/debug/config", HttpResponse::json(R"({"workers":{}})"));
        // A 404 from the queue read removes the detail and leaves the error line clear.
        rig.peer->route("GET", "/v1/ingest/conversation/stats", HttpResponse::text("not found", 404));
        loadOnce(state);
        QCOMPARE(state.workerDetail(u"conversation_enabled"_s), std::nullopt);
        QCOMPARE(state.loadError(), std::nullopt);
    }

    // The embedder detail keeps its last text when a later check cannot complete.
    void coverageKeepsItsLastValue_data()
    {
        QTest::addColumn<QByteArray>("memories");
        QTest::addColumn<HttpResponse>("coverage");
        QTest::addColumn<bool>("coverageAsked");
        // With no memories, coverage is never asked for, yet the earlier text stays.
        QTest::newRow("no memories") << QByteArray("[]") << HttpResponse::json(R"({"total_ids":0,"embedded_ids":0})") << false;
        QTest::newRow("coverage fails") << workerstest::memoriesJson(2) << HttpResponse::text("x", 500) << true;
        QTest::newRow("a count is missing") << workerstest::memoriesJson(2) << HttpResponse::json(R"({"total_ids":2})") << true;
        QTest::newRow("a count is not an integer")
            << workerstest::memoriesJson(2) << HttpResponse::json(R"({"total_ids":2,"embedded_ids":"2"})") << true;
    }
    void coverageKeepsItsLastValue()
    {
        QFETCH(QByteArray, memories);
        QFETCH(HttpResponse, coverage);
        QFETCH(bool, coverageAsked);
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        WorkersState state(rig.env(), configPath());
        loadOnce(state);
        rig.peer->route("GET", "/v1/memories", HttpResponse::json(memories));
        rig.peer->route("POST", "/v1/embeddings/coverage", coverage);
        // Clears the log so only the second load's coverage requests are counted.
        rig.peer->clearRequests();
        loadOnce(state);
        QCOMPARE(rig.peer->requests("POST", "/v1/embeddings/coverage").size(), coverageAsked ? 1 : 0);
        // The detail is still the first load's "87/100", whatever went wrong in the second check.
        QCOMPARE(state.workerDetail(u"embedder_enabled"_s), std::optional(u"87/100 recent memories embedded"_s));
    }

    void noMemoriesOnAFirstLoadSendsNoCoverageRequest()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        rig.peer->route("GET", "/v1/memories", HttpResponse::json("[]"));
        WorkersState state(rig.env(), configPath());
        loadOnce(state);
        QVERIFY(rig.peer->requests("POST", "/v1/embeddings/coverage").isEmpty());
        // On a first load there is no earlier text to keep, so the detail stays empty.
        QCOMPARE(state.workerDetail(u"embedder_enabled"_s), std::nullopt);
    }

    // Every load, including one when the engine comes back, puts the file's tuning on the sliders.
    void reloadsReplaceUnsavedTuningWithTheFile()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file sets frequency to 0.4, which each reload must put back on the sliders.
        file.write("[retrieval.weights]\nfrequency = 0.4\n");
        file.close();

        WorkersState state(rig.env(), configPath());
        // shown starts a reload, and reloadsStarted counts each one.
        state.shown();
        QTRY_COMPARE(state.reloadsStarted(), 1);
        QCOMPARE(state.tuning()->value(pages::RetrievalTuningState::Field::frequency), 0.4);
        // An unsaved change on the slider, which the next reload should overwrite.
        state.tuning()->setValue(pages::RetrievalTuningState::Field::frequency, 0.9);
        // The monitor coming back online starts the second reload.
        rig.monitor->comeOnline();
        QTRY_COMPARE(state.reloadsStarted(), 2);
        QCOMPARE(state.tuning()->value(pages::RetrievalTuningState::Field::frequency), 0.4);
        QVERIFY(state.tuning()->isDirty());
        // Lets the reload finish before the state and rig are destroyed.
        QTRY_VERIFY(!state.isLoading());
    }

    void previewSendsTheQueryAsTypedAndFullyEncoded()
    {
        PageRig rig;
        // A single hit with score 0.8731 from the "vector" stage.
        rig.peer->route("GET", "/v1/search", HttpResponse::json(workerstest::searchJson({{u"R&D budget"_s, 0.8731, u"vector"_s}})));
        WorkersState state(rig.env(), configPath());
        // In QtTest mode, model faults are reported as test failures.
        QAbstractItemModelTester tester(state.preview()->results(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        state.preview()->setQuery(u" R&D+x=1 "_s);
        QCoro::waitFor(state.runPreview());
        // Nothing is trimmed. Space, &, + and = are sent as %20, %26, %2B and %3D, and top_k is
        // 10.
        QCOMPARE(rig.peer->lastRequest().target, QByteArray("/v1/search?q=%20R%26D%2Bx%3D1%20&top_k=10"));
        QCOMPARE(rig.peer->lastRequest().query().queryItemValue(u"q"_s, QUrl::FullyDecoded), u" R&D+x=1 "_s);
        const QModelIndex first = state.preview()->results()->index(0);
        QCOMPARE(first.data(Qt::DisplayRole).toString(), u"R&D budget"_s);
        QCOMPARE(first.data(pages::SearchPreviewModel::RankRole).toString(), u"#1"_s);
        // Rank counts from 1 ("#1"), and the score shows three decimals: 0.8731 becomes "score
        // 0.873".
        QCOMPARE(first.data(pages::SearchPreviewModel::ScoreRole).toString(), u"score 0.873"_s);
        QCOMPARE(first.data(pages::SearchPreviewModel::StageRole).toString(), u"vector"_s);
    }

    void searchButtonNeedsMoreThanBlanks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << u"   "_s << false;
        QTest::newRow("spaces and tabs") << u" \t "_s << false;
        QTest::newRow("a word among spaces") << u"  x "_s << true;
    }
    void searchButtonNeedsMoreThanBlanks()
    {
        QFETCH(QString, query);
        QFETCH(bool, enabled);
        // A standalone SearchPreviewState needs no rig. canSearch holds only when the query has a
        // non-whitespace character.
        pages::SearchPreviewState preview;
        preview.setQuery(query);
        QCOMPARE(preview.canSearch(), enabled);
    }

    // Return runs even a blank query; every failure empties the list without a word.
    void previewFailuresEmptyTheListSilently_data()
    {
        QTest::addColumn<HttpResponse>("failure");
        QTest::newRow("engine error") << HttpResponse::text("boom", 500);
        // Valid JSON that is not in the shape the search answer needs.
        QTest::newRow("undecodable") << HttpResponse::json(R"({"hits":[]})");
        // The peer closes the connection without answering.
        QTest::newRow("dropped") << HttpResponse::drop();
    }
    void previewFailuresEmptyTheListSilently()
    {
        QFETCH(HttpResponse, failure);
        PageRig rig;
        rig.peer->route("GET", "/v1/search", HttpResponse::json(workerstest::searchJson({{u"a"_s, 0.5, u"bm25"_s}})));
        WorkersState state(rig.env(), configPath());
        // A blank query is still sent as typed when the run is started directly.
        state.preview()->setQuery(u"  "_s);
        QCoro::waitFor(state.runPreview());
        QCOMPARE(rig.peer->lastRequest().query().queryItemValue(u"q"_s, QUrl::FullyDecoded), u"  "_s);
        QCOMPARE(previewContents(state), QStringList{u"a"_s});

        rig.peer->route("GET", "/v1/search", failure);
        QCoro::waitFor(state.runPreview());
        // Each failure empties the list, and neither loadError nor failure is set.
        QCOMPARE(previewContents(state), QStringList());
        QCOMPARE(state.loadError(), std::nullopt);
        QCOMPARE(state.failure(), std::nullopt);
    }

    // An older run that answers last must not replace the newer run's list.
    void aSlowerOlderRunDoesNotReplaceANewerList()
    {
        PageRig rig;
        // Each hit is named after its query. "old" is delayed by 300ms so it answers after "new".
        rig.peer->route("GET", "/v1/search", [](const HttpRequest &request) {
            const QString q = request.query().queryItemValue(u"q"_s, QUrl::FullyDecoded);
            const auto answer = HttpResponse::json(workerstest::searchJson({{q, 0.5, u"vector"_s}}));
            return q == u"old"_s ? HttpResponse(answer).after(300ms) : answer;
        });
        WorkersState state(rig.env(), configPath());
        state.preview()->setQuery(u"old"_s);
        // The older run is kept without waiting on it, so both runs are in flight together.
        QCoro::Task<> older = state.runPreview();
        state.preview()->setQuery(u"new"_s);
        QCoro::waitFor(state.runPreview());
        QCOMPARE(previewContents(state), QStringList{u"new"_s});
        // The older run finishes after the newer one, and the list still shows only "new".
        QCoro::waitFor(std::move(older));
        QCOMPARE(previewContents(state), QStringList{u"new"_s});
    }

    // Leaving the page while its load and a preview wait on the engine ends both cleanly.
    void leavingMidLoadIsClean()
    {
        PageRig rig;
        workerstest::serveEngine(*rig.peer);
        // Both answers are delayed by 300ms so they are still pending when the state is deleted.
        rig.peer->route("GET", "/v1/debug/config", HttpResponse::json(R"({"workers":{}})").after(300ms));
        rig.peer->route("GET", "/v1/search", HttpResponse::json(workerstest::searchJson({})).after(300ms));
        // The state is made on the heap so it can be deleted while its requests are in flight.
        auto *state = new WorkersState(rig.env(), configPath());
        state->shown();
        state->preview()->setQuery(u"q"_s);
        QCoro::Task<> preview = state->runPreview();
        // Waits until two requests have reached the peer before deleting the state.
        QTRY_COMPARE(rig.peer->requestCount(), 2);
        delete state;
        // The preview task must still finish after its state is gone.
        QCoro::waitFor(std::move(preview));
        // Waits past the 300ms delays and settles, so the late answers arrive and are handled.
        QTest::qWait(400);
        settle();
        // The load never went on to the queue read after its state was deleted.
        QCOMPARE(rig.peer->requests("GET", "/v1/ingest/conversation/stats").size(), 0);
    }
};

QTEST_MAIN(WorkersStateTest)
#include "tst_workersstate.moc"
