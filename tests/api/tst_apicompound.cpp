// Calls that send several requests or build their body by hand.
#include "ApiTestSupport.h"
#include "api/GraphApi.h"
#include "api/IngestApi.h"
#include "api/PacksApi.h"
#include "support/HttpPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

using namespace olvane::api;
using namespace olvane::api::testing;
using namespace olvane::model;
using namespace olvane::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one relation as JSON text with fixed endpoints, type and timestamp. Only the id and the
// weight vary, so the aggregation rows can tell by weight which copy of a repeated id was kept.
// For example, relation("r1", 7) is the r1 that the "c" graph answers with.
QByteArray relation(const char *id, double weight)
{
    return QByteArray(R"({"id":")") + id + R"(","from_entity":"a","to_entity":"b","relation_type":"knows","weight":)"
           + QByteArray::number(weight) + R"(,"created_at":"2024-01-01T00:00:00Z"})";
}

// Joins the relation objects into a graph answer whose entity list is always empty. An empty list
// gives {"entities":[],"relations":[]}.
QByteArray graph(const QList<QByteArray> &relations)
{
    return R"({"entities":[],"relations":[)" + relations.join(',') + "]}";
}

// The peer's import answer. The tests read back memories inserted 2 and skipped_duplicate 1.
// importPackFailures strips the embeddings section from it to get an answer the client must refuse
// to decode.
const QByteArray importReport = R"({"mode":"merge","pack_name":"p","pack_version":"1",
    "memories":{"inserted":2,"skipped_duplicate":1,"remapped":0,"deleted":0},
    "blocks":{"inserted":0,"updated":0,"skipped":0},"entities":{"inserted":0,"updated":0,"skipped":0},
    "relations":{"inserted":0,"updated":0,"skipped":0},"embeddings":{"inserted":0,"updated":0,"skipped":0}})";

// The import page's own turn record; the client only reads the two texts.
struct PageTurn {
    QString id;
    QString userMessage;
    QString assistantResponse;
    // The client never reads this flag. The second turn in batchTakesAnyTurnRecord has it false
    // and is still sent.
    bool included = false;
};

} // namespace

class ApiCompoundTest : public QObject
{
    Q_OBJECT
private:
    // A fresh peer and client are made for every test function and data row and deleted after it,
    // so routes and recorded requests never carry over from one to the next.
    HttpPeer *m_peer = nullptr;
    ApiClient *m_api = nullptr;

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one.
    void init()
    {
        m_peer = new HttpPeer(this);
        m_api = new ApiClient(this);
        // Points the client at the peer. The token "tok" is what importPack expects back as
        // "Bearer tok".
        m_api->setBaseUrl(m_peer->baseUrl().toString());
        m_api->setAdminToken(QStringLiteral("tok"));
    }

    void cleanup()
    {
        // Deleting both here, rather than leaving them to the parent, keeps only one peer and one
        // client alive per test.
        delete m_api;
        delete m_peer;
    }

    // The pack travels byte for byte behind a fixed head, but only when it is one JSON object;
    // the same from memory and from a file sent as it is read.
    void importPack_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QByteArray>("body"); // null: refused, nothing sent

        QTest::newRow("merge") << QByteArray(R"({"a":1})") << false << QByteArray(R"({"mode":"merge","confirm":false,"pack":{"a":1}})");
        // Spaces, the number text 2.50 and the trailing newline of the pack all appear unchanged
        // inside the body. Only the head and one closing brace are added around them.
        QTest::newRow("confirm, trailing newline kept")
            << QByteArray("{ \"a\" : [1, 2.50] }\n") << true << QByteArray("{\"mode\":\"merge\",\"confirm\":true,\"pack\":{ \"a\" : [1, 2.50] }\n}");
        QTest::newRow("empty pack") << QByteArray() << false << QByteArray();
        QTest::newRow("array") << QByteArray("[1]") << false << QByteArray();
        QTest::newRow("two objects") << QByteArray("{}{}") << false << QByteArray();
        // Copied as it is, the text after the first object would become extra keys of the outer
        // body, so the pack is refused.
        QTest::newRow("object then injected keys") << QByteArray(R"({},"mode":"replace")") << false << QByteArray();
        QTest::newRow("unterminated") << QByteArray(R"({"a":)") << false << QByteArray();
        // The three leading bytes are dropped and the rest is copied. The brace, escaped quote and
        // bracket inside the string value must not count as structure.
        QTest::newRow("byte order mark left out") << QByteArray("\xEF\xBB\xBF{\"a\":\"}\\\"]\"}") << false
                                                  << QByteArray("{\"mode\":\"merge\",\"confirm\":false,\"pack\":{\"a\":\"}\\\"]\"}}");
        // The value is the text },"mode":"replace.
        const QByteArray hidden = "{\"a\":\"},\\\"mode\\\":\\\"replace\"}";
        // The brace, comma and quotes here sit inside a string value, so the pack is one object
        // and goes through unchanged.
        QTest::newRow("key hidden in a string is no key")
            << hidden << false << QByteArray("{\"mode\":\"merge\",\"confirm\":false,\"pack\":" + hidden + "}");
        // The quote after the backslash does not end the string, so the following } stays inside
        // the text. The object never closes and the pack is refused.
        QTest::newRow("escaped quote ends nothing") << QByteArray("{\"a\":\"\\\"},\"mode\":\"replace\"") << false << QByteArray();
        QTest::newRow("brackets that do not match") << QByteArray(R"({"a":[1}])") << false << QByteArray();
    }

    // Each row is run through both the in-memory call and the file call. Both must then produce
    // the same body or the same refusal.
    void importPack()
    {
        QFETCH(QByteArray, pack);
        QFETCH(bool, confirm);
        QFETCH(QByteArray, body);

        m_peer->route("POST", "/v1/import", HttpResponse::json(importReport));
        // The file gets the same bytes as the in-memory pack, so the two calls see identical
        // input.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pack.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pack) == pack.size());
        file.close();
        // The lambdas capture pack, path and confirm by reference. They are called inside the
        // loop, while this scope is still alive.
        const QList<std::pair<const char *, std::function<QCoro::Task<ApiResult<PackImportReport>>()>>> routes{
            {"from memory", [&] { return PacksApi(m_api).importPack(pack, PackImportMode::Merge, confirm); }},
            {"from a file", [&] { return PacksApi(m_api).importPackFile(path, PackImportMode::Merge, confirm); }},
        };
        for (const auto &[how, call] : routes) {
            // Clearing the requests between the two calls lets each call be checked for zero
            // requests on its own.
            m_peer->clearRequests();
            const ApiResult<PackImportReport> report = run(call());
            // A null expected body marks a refused pack. The call must fail with an Encoding error
            // before any request reaches the peer.
            if (body.isNull()) {
                QVERIFY2(!report, how);
                QCOMPARE(report.error().kind(), ApiError::Kind::Encoding);
                QCOMPARE(m_peer->requestCount(), 0);
                continue;
            }
            // The call's name is prefixed to the failure message, so a failing row shows which of
            // the two calls broke.
            QVERIFY2(report, qPrintable(QLatin1String(how) + u": "_s + report.error().description()));
            QCOMPARE(report->memories.inserted, 2);
            QCOMPARE(report->memories.skippedDuplicate, 1);
            // The peer's report has no warnings key, so the field stays empty.
            QVERIFY(!report->warnings.has_value());
            const HttpRequest request = m_peer->lastRequest();
            // The bodies are compared byte for byte, not parsed, because the pack's own bytes must
            // reach the peer unchanged.
            QCOMPARE(request.body, body);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        }
    }

    // A file that cannot be read, or never ends, is refused before anything is sent.
    void importPackFileThatIsNoFile()
    {
        QTemporaryDir folder;
        const QString fifo = folder.filePath(QStringLiteral("pipe"));
        // A named pipe with no writer never reaches an end of data. The call must still return
        // with an error instead of sending.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The pipe, the folder itself and a name that does not exist must each fail with the same
        // description prefix.
        for (const QString &path : {fifo, folder.path(), folder.filePath(QStringLiteral("missing.json"))}) {
            const ApiResult<PackImportReport> report = run(PacksApi(m_api).importPackFile(path, PackImportMode::Merge, false));
            QVERIFY(!report);
            QVERIFY2(report.error().description().startsWith(u"The file could not be read: "_s), qPrintable(report.error().description()));
        }
        // No route is set, so any request that slipped out would be counted here.
        QCOMPARE(m_peer->requestCount(), 0);
    }

    void importPackFailures()
    {
        // A plain-text error answer becomes the description "HTTP <status>: <answer text>".
        m_peer->route("POST", "/v1/import", HttpResponse::text("pack version too new", 409));
        QCOMPARE(run(PacksApi(m_api).importPack("{}", PackImportMode::Merge, false)).error().description(),
                 QStringLiteral("HTTP 409: pack version too new"));

        QByteArray withoutEmbeddings = importReport;
        // A report without the embeddings counts must fail to decode, so that section is required
        // and not optional.
        withoutEmbeddings.replace(R"(,"embeddings":{"inserted":0,"updated":0,"skipped":0})", "");
        m_peer->route("POST", "/v1/import", HttpResponse::json(withoutEmbeddings));
        QCOMPARE(run(PacksApi(m_api).importPack("{}", PackImportMode::Merge, false)).error().kind(), ApiError::Kind::Decoding);
    }

    void setTranscriptImportReadsBack()
    {
        // The PUT's answer is not JSON, and the call still succeeds. Its result comes only from
        // the GET that follows.
        m_peer->route("PUT", "/v1/settings/transcript-import", HttpResponse::text("not json"));
        m_peer->route("GET", "/v1/settings/transcript-import",
                      HttpResponse::json(R"({"enabled":false,"sources":["engine_choice"],"include_dirs":[],"available_sources":[]})"));
        const ApiResult<TranscriptImportSettings> settings =
            run(IngestApi(m_api).setTranscriptImport(true, {QStringLiteral("claude_code")}, {QStringLiteral("/d")}));
        QVERIFY2(settings, qPrintable(settings.error().description()));
        // The engine's word, not an echo of the arguments.
        QCOMPARE(settings->sources, QList<QString>{QStringLiteral("engine_choice")});
        // Exactly two requests are expected: the PUT with the arguments, then a GET to read the
        // settings back.
        QCOMPARE(m_peer->requests().size(), 2);
        QCOMPARE(m_peer->requests().at(0).method, QByteArray("PUT"));
        // The body is compared parsed, so key order and spacing do not matter.
        QCOMPARE(QJsonDocument::fromJson(m_peer->requests().at(0).body),
                 QJsonDocument::fromJson(R"({"enabled":true,"sources":["claude_code"],"include_dirs":["/d"]})"));
        QCOMPARE(m_peer->requests().at(1).method, QByteArray("GET"));
    }

    void setTranscriptImportFailures()
    {
        // A refused PUT is reported and not followed by the read.
        m_peer->route("PUT", "/v1/settings/transcript-import", HttpResponse::text("locked", 423));
        QCOMPARE(run(IngestApi(m_api).setTranscriptImport(true, {}, {})).error().description(), QStringLiteral("HTTP 423: locked"));
        // Only the failed PUT was sent; no read-back followed it.
        QCOMPARE(m_peer->requestCount(), 1);

        // A PUT that took effect but whose read-back fails reports the read's error.
        m_peer->route("PUT", "/v1/settings/transcript-import", HttpResponse::json("{}"));
        // This time the PUT succeeds, and the failing GET's error becomes the call's error.
        m_peer->route("GET", "/v1/settings/transcript-import", HttpResponse::text("down", 503));
        QCOMPARE(run(IngestApi(m_api).setTranscriptImport(true, {}, {})).error().description(), QStringLiteral("HTTP 503: down"));
    }

    void relationsAggregated_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QByteArrayList>("targets");
        QTest::addColumn<QStringList>("relations"); // "id:weight", in the order first seen

        // No ids means no requests and an empty list.
        QTest::newRow("no ids") << QStringList{} << 30 << QByteArrayList{} << QStringList{};
        // A cap of 0 sends nothing even when ids are given.
        QTest::newRow("cap 0") << QStringList{QStringLiteral("a")} << 0 << QByteArrayList{} << QStringList{};
        // The cap of 2 limits the ids to "gone" and "b", so "c" is never asked for. The 404 for
        // "gone" is skipped, and "b" gives r1:1 and r2:2.
        QTest::newRow("cap cuts, order kept, failures skipped")
            << QStringList{QStringLiteral("gone"), QStringLiteral("b"), QStringLiteral("c")} << 2
            << QByteArrayList{"/v1/graph/gone?depth=2", "/v1/graph/b?depth=2"} << QStringList{QStringLiteral("r1:1"), QStringLiteral("r2:2")};
        // All three ids are requested, "b" twice. c's r1 with weight 7 is dropped because r1 was
        // already seen with weight 1, r3 is added, and the second "b" adds nothing new.
        QTest::newRow("first relation seen wins")
            << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("b")} << 30
            << QByteArrayList{"/v1/graph/b?depth=2", "/v1/graph/c?depth=2", "/v1/graph/b?depth=2"}
            << QStringList{QStringLiteral("r1:1"), QStringLiteral("r2:2"), QStringLiteral("r3:3")};
        // The "bad" answer lacks the entities list, so it fails to decode and is skipped. ".."
        // sends no request at all, and "x y" is sent percent-encoded and gives r9.
        QTest::newRow("an undecodable graph and an unusable id are skipped")
            << QStringList{QStringLiteral("bad"), QStringLiteral(".."), QStringLiteral("x y")} << 30
            << QByteArrayList{"/v1/graph/bad?depth=2", "/v1/graph/x%20y?depth=2"} << QStringList{QStringLiteral("r9:9")};
    }

    void relationsAggregated()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, cap);
        QFETCH(QByteArrayList, targets);
        QFETCH(QStringList, relations);

        m_peer->route("GET", "/v1/graph/gone", HttpResponse::text("no such entity", 404));
        m_peer->route("GET", "/v1/graph/b", HttpResponse::json(graph({relation("r1", 1), relation("r2", 2)})));
        m_peer->route("GET", "/v1/graph/c", HttpResponse::json(graph({relation("r1", 7), relation("r3", 3)})));
        m_peer->route("GET", "/v1/graph/bad", HttpResponse::json(R"({"relations":[]})"));
        m_peer->route("GET", "/v1/graph/x%20y", HttpResponse::json(graph({relation("r9", 9)})));

        // The depth argument 2 shows up in every request as depth=2.
        const ApiResult<QList<Relation>> result = run(GraphApi(m_api).relationsAggregated(ids, cap, 2));
        // The call as a whole succeeds even when some ids fail or are dropped.
        QVERIFY(result);
        QStringList got;
        for (const Relation &r : *result)
            got.append(r.id + QLatin1Char(':') + QString::number(r.weight));
        QCOMPARE(got, relations);
        // The requests actually sent are compared in order, which proves the cap, the skipped id
        // and the repeats.
        QByteArrayList sent;
        for (const HttpRequest &request : m_peer->requests())
            sent.append(request.target);
        QCOMPARE(sent, targets);
    }

    // The import page hands its own turn records; every one is sent, chosen or not.
    void batchTakesAnyTurnRecord()
    {
        m_peer->route("POST", "/v1/ingest/conversation/batch", HttpResponse::json(R"({"queued":2,"rejected":0,"duplicates":1})"));
        // The second turn has an empty assistant text and is not marked as chosen. It must still
        // be sent.
        const QList<PageTurn> turns{{QStringLiteral("1"), QStringLiteral("q1"), QStringLiteral("a1"), true},
                                    {QStringLiteral("2"), QStringLiteral("q2"), QString(), false}};
        const ApiResult<BatchIngestResult> result =
            run(IngestApi(m_api).ingestConversationBatch(turns, QStringLiteral("pasted_transcript")));
        QVERIFY(result);
        QCOMPARE(result->duplicates, std::optional<qint64>(1));
        // Only the two texts of each turn and the source are sent. The null assistant text goes
        // out as an empty string.
        QCOMPARE(QJsonDocument::fromJson(m_peer->lastRequest().body),
                 QJsonDocument::fromJson(R"({"turns":[{"user_message":"q1","assistant_response":"a1"},)"
                                         R"({"user_message":"q2","assistant_response":""}],"source":"pasted_transcript"})"));
    }

    // The base URL and token are read when each call starts.
    void connectionChangesApplyToLaterCalls()
    {
        // A second peer that answers every request with a pending count of 1. The first peer
        // answers with 0, so the count shows which peer a call reached.
        HttpPeer other;
        other.setFallback([](const HttpRequest &) { return HttpResponse::json(R"({"pending":1})"); });
        m_peer->setFallback([](const HttpRequest &) { return HttpResponse::json(R"({"pending":0})"); });
        QCOMPARE(*run(IngestApi(m_api).conversationPendingCount()), 0);
        // The same client object is switched to the second peer and a new token between two calls.
        m_api->setBaseUrl(other.baseUrl().toString());
        m_api->setAdminToken(QStringLiteral("second"));
        QCOMPARE(*run(IngestApi(m_api).conversationPendingCount()), 1);
        // The new token reached the new peer as well.
        QCOMPARE(other.lastRequest().header("Authorization"), QByteArray("Bearer second"));
    }
};

// Builds a main without a GUI application. The moc include is needed because a Q_OBJECT class is
// defined inside this source file.
QTEST_GUILESS_MAIN(ApiCompoundTest)
#include "tst_apicompound.moc"
