/*
 * Checks each single-request endpoint call against a local HTTP peer, one data row per case. Each
 * row wraps the call in a Call that turns its result into a short text, and it lists the method,
 * target and JSON body the peer must receive, the peer's reply, and the expected text. endpoints()
 * starts a fresh peer that gives the row's reply to any request, points a client at it, and runs
 * the call through a RequestContext that has a live owner. It then compares the text and the
 * single recorded request. Many replies are encodings of default-constructed records, so each such
 * record must decode from its own default encoding. Failures appear as text starting with "error:
 * ", and a trailing "*" compares only the beginning.
 */
#include "ApiTestSupport.h"
#include "api/AnswerSink.h"
#include "api/GatewayApi.h"
#include "api/GraphApi.h"
#include "api/IngestApi.h"
#include "api/LibraryApi.h"
#include "api/MemoriesApi.h"
#include "api/PacksApi.h"
#include "api/ServicesApi.h"
#include "api/TenantsApi.h"
#include "support/HttpPeer.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace olvane::api;
using namespace olvane::api::testing;
using namespace olvane::model;
using namespace olvane::test;

// One endpoint call against the peer, reduced to a text that a row can compare.
using Call = std::function<QCoro::Task<QString>(const RequestContext &)>;
// Registers Call as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Call)

namespace {

// A valid engine answer for a record: its default value as the engine would send it.
template <typename T>
QByteArray sample()
{
    // A default-constructed record, encoded. Rows that reply with it show the decoder accepts what
    // the encoder writes for empty fields.
    return encodeJson(T{});
}

template <typename T>
QByteArray sampleList()
{
    // A one-element array, which list rows expect to see as "n=1".
    return '[' + sample<T>() + ']';
}

template <typename T>
QByteArray wrapped(const char *key)
{
    // An object with one key holding a one-element array. For example,
    // wrapped<SearchResult>("results") gives {"results":[...]} for the search rows.
    return QByteArray("{\"") + key + "\":[" + sample<T>() + "]}";
}

// Ignores the value, so the row checks only that the call succeeded.
const auto ok = [](const auto &) { return QStringLiteral("ok"); };
// Works for any result with size(), such as QList or QByteArray. An empty list gives "n=0".
const auto size = [](const auto &list) { return QStringLiteral("n=%1").arg(list.size()); };
const auto number = [](qint64 value) { return QString::number(value); };
const auto text = [](const QString &value) { return value; };
const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
// Walks the QMap in key order. That is why the router row expects "b=x,intent_name=recall",
// sorted, whatever order the answer used.
const auto pairs = [](const QMap<QString, QString> &map) {
    QStringList items;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        items.append(it.key() + QLatin1Char('=') + it.value());
    return items.join(QLatin1Char(','));
};

// A pack export gathered from its sink.
class TextSink : public AnswerSink
{
public:
    // Accepts every piece and appends it, so the whole export ends up in bytes.
    bool write(QByteArray piece) override
    {
        bytes += piece;
        return true;
    }
    QByteArray bytes;
};

// A coroutine parameter taken by reference could dangle once the caller's frame ends, so the
// context is taken by value and kept in the coroutine frame.
QCoro::Task<ApiResult<QString>> exportedText(RequestContext requests)
{
    // Shared ownership lets exportPack keep the sink while this coroutine still reads it
    // afterwards.
    const auto sink = std::make_shared<TextSink>();
    const ApiResult<void> done = co_await PacksApi(requests).exportPack(u"olvane"_qs, false, sink);
    // A failed export becomes this call's error; otherwise the collected bytes are returned as
    // UTF-8 text.
    if (!done)
        co_return done.error();
    co_return QString::fromUtf8(sink->bytes);
}

} // namespace

// Wraps an expression in a captureless lambda whose parameter is named requests, so every row's
// expression must use that exact name. The task and the describer then go to describeTask, which
// yields the row's text.
#define CALL(expression, describeValue)                                                                                \
    Call([](const RequestContext &requests) { return describeTask((expression), describeValue); })

class ApiEndpointsTest : public QObject
{
    Q_OBJECT

    void row(const char *name, Call call, const char *method, const char *target, const char *body,
             const HttpResponse &reply, const QString &expected)
    {
        // A null body pointer becomes a null QByteArray, which endpoints() reads as "no body and
        // no Content-Type". A literal "{}" is a real body.
        QTest::newRow(name) << call << QByteArray(method) << QByteArray(target) << (body ? QByteArray(body) : QByteArray())
                            << reply << expected;
    }

    static HttpResponse json(const QByteArray &body) { return HttpResponse::json(body); }
    // A reply with no bytes, status 204 by default. Deletes and other calls with no result data
    // answer with it.
    static HttpResponse empty(int status = 204) { return HttpResponse::text(QByteArray(), status); }

    // A decoding failure; the key path and wording below it are the decoder's.
    static QString undecodable() { return QStringLiteral("error: The server's answer could not be read: *"); }

private Q_SLOTS:
    void endpoints_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // JSON compared parsed; null: no body and no Content-Type
        QTest::addColumn<HttpResponse>("reply");
        QTest::addColumn<QString>("expected"); // a trailing "*" compares only the beginning

        // Memories, search, lifecycle and audit.
        row("memories without filters", CALL(MemoriesApi(requests).memories({}, {}, {}, false, 20), size), "GET", "/v1/memories?limit=20",
            nullptr, json(sampleList<MemoryUnit>()), QStringLiteral("n=1"));
        // Filters come after limit in a fixed order: space, memory_type, lifecycle, then recent.
        row("memories with every filter", CALL(MemoriesApi(requests).memories(u"user"_qs, u"episodic"_qs, u"archived"_qs, true, 50), size), "GET",
            "/v1/memories?limit=50&space=user&memory_type=episodic&lifecycle=archived&recent=true", nullptr, json("[]"),
            QStringLiteral("n=0"));
        // A null QString for space is still sent as an empty space=, while the empty lifecycle
        // argument is left out. The & in a filter value becomes %26.
        row("memories: empty space kept, filter values encoded", CALL(MemoriesApi(requests).memories(QString(), u"R&D"_qs, {}, false, 5), size),
            "GET", "/v1/memories?limit=5&space=&memory_type=R%26D", nullptr, json("[]"), QStringLiteral("n=0"));
        // A 201 plain-text answer still counts as success for this call.
        row("createMemory ignores a non-JSON answer",
            CALL(MemoriesApi(requests).createMemory(u"c"_qs, u"episodic"_qs, u"user"_qs, {u"quick_capture"_qs, u"x"_qs}, false), ok), "POST",
            "/v1/memories",
            R"({"content":"c","memory_type":"episodic","space":"user","tags":["quick_capture","x"],"evergreen":false})",
            HttpResponse::text("created", 201), QStringLiteral("ok"));
        row("addMemoriesBatch",
            CALL(MemoriesApi(requests).addMemoriesBatch({BatchMemoryItem{u"c"_qs, u"semantic"_qs, u"s"_qs, {u"t"_qs}, true}}), number), "POST",
            "/v1/memories/batch",
            R"({"memories":[{"content":"c","memory_type":"semantic","space":"s","tags":["t"],"evergreen":true}]})",
            json(R"({"inserted":1})"), QStringLiteral("1"));
        // An empty list still posts {"memories":[]} rather than sending no body.
        row("addMemoriesBatch of nothing", CALL(MemoriesApi(requests).addMemoriesBatch({}), number), "POST", "/v1/memories/batch",
            R"({"memories":[]})", json(R"({"inserted":0})"), QStringLiteral("0"));
        // The slash is encoded as %2F, so the id stays one path segment.
        row("deleteMemory: id with a slash is one segment", CALL(MemoriesApi(requests).deleteMemory(u"a/b"_qs), ok), "DELETE",
            "/v1/memories/a%2Fb", nullptr, empty(), QStringLiteral("ok"));
        row("deleteMemory: 404", CALL(MemoriesApi(requests).deleteMemory(u"m1"_qs), ok), "DELETE", "/v1/memories/m1", nullptr,
            HttpResponse::text("gone", 404), QStringLiteral("error: HTTP 404: gone"));
        row("addMemoryTag", CALL(MemoriesApi(requests).addMemoryTag(u"m1"_qs, u"t"_qs), flag), "POST", "/v1/memories/m1/tags", R"({"tag":"t"})",
            json(R"({"added":true})"), QStringLiteral("true"));
        // A 200 with an empty body is success here.
        row("updateMemory with an empty answer", CALL(MemoriesApi(requests).updateMemory(u"m1"_qs, u"new"_qs), ok), "PUT", "/v1/memories/m1",
            R"({"content":"new"})", HttpResponse::text(QByteArray(), 200), QStringLiteral("ok"));
        // The space and & in the query become %20 and %26, so they cannot split the parameter.
        row("searchMemories encodes the whole query", CALL(MemoriesApi(requests).searchMemories(u"a b&c"_qs, 5), size), "GET",
            "/v1/search?q=a%20b%26c&top_k=5", nullptr, json(wrapped<SearchResult>("results")), QStringLiteral("n=1"));
        // + is sent as %2B. An answer object that lacks results is a decoding error, not an empty
        // list.
        row("searchMemories without results", CALL(MemoriesApi(requests).searchMemories(u"C++"_qs, 5), size), "GET",
            "/v1/search?q=C%2B%2B&top_k=5", nullptr, json("{}"), undecodable());
        row("transitionMemory", CALL(MemoriesApi(requests).transitionMemory(u"m1"_qs, u"archived"_qs), ok), "POST", "/v1/memories/m1/transition",
            R"({"to":"archived"})", json("{}"), QStringLiteral("ok"));
        row("applyLifecycle",
            CALL(MemoriesApi(requests).applyLifecycle(),
                 [](const LifecycleReport &r) { return QStringLiteral("%1/%2/%3/%4").arg(r.activated).arg(r.archived).arg(r.expired).arg(r.promoted); }),
            "POST", "/v1/lifecycle/apply", nullptr, json(R"({"activated":1,"archived":2,"expired":3,"promoted":4})"),
            QStringLiteral("1/2/3/4"));
        // Leaving out the promoted count makes the whole report undecodable; every count is
        // required.
        row("applyLifecycle missing a count", CALL(MemoriesApi(requests).applyLifecycle(), ok), "POST", "/v1/lifecycle/apply", nullptr,
            json(R"({"activated":1,"archived":2,"expired":3})"), undecodable());
        // The ids are sent unchanged and the answer's map keys are read back as they come.
        row("lookupMemoryAuthors keeps ids as sent", CALL(MemoriesApi(requests).lookupMemoryAuthors({u"mem_a1"_qs}), pairs), "POST",
            "/v1/memories/authors/lookup", R"({"memory_ids":["mem_a1"]})", json(R"({"authors":{"mem_a1":"claude"}})"),
            QStringLiteral("mem_a1=claude"));
        row("commitHistory", CALL(MemoriesApi(requests).commitHistory(30), size), "GET", "/v1/commits?limit=30", nullptr,
            json(sampleList<AuditCommit>()), QStringLiteral("n=1"));
        // The space in the id becomes %20 in the path.
        row("memoryHistory", CALL(MemoriesApi(requests).memoryHistory(u"m 1"_qs), size), "GET", "/v1/audit/m%201", nullptr,
            json(sampleList<AuditCommit>()), QStringLiteral("n=1"));
        row("memoryAudit", CALL(MemoriesApi(requests).memoryAudit(u"m1"_qs), size), "GET", "/v1/audit/m1", nullptr, json("[]"), QStringLiteral("n=0"));
        // The + in the to value is encoded as %2B, so it is not read back as a space.
        row("diffMemoryStructural", CALL(MemoriesApi(requests).diffMemoryStructural(u"abc"_qs, u"d+f"_qs), ok), "GET",
            "/v1/diff/structural?from=abc&to=d%2Bf", nullptr, json(sample<StructuralDiff>()), QStringLiteral("ok"));
        // 09:08:09.750 at +02:00 is sent as 07:08:09Z: it is converted to UTC, the 750 ms are
        // dropped, and the colons become %3A.
        row("timeTravel cuts fractions of a second",
            CALL(MemoriesApi(requests).timeTravel(u"q"_qs, QDateTime::fromString(u"2024-03-05T09:08:09.750+02:00"_qs, Qt::ISODateWithMs), 10), size),
            "GET", "/v1/time_travel?q=q&at=2024-03-05T07%3A08%3A09Z&top_k=10", nullptr, json("[]"), QStringLiteral("n=0"));

        // Gateway and fine-tuning.
        row("proxyUsage", CALL(GatewayApi(requests).proxyUsage(7), ok), "GET", "/v1/proxy/usage?window_days=7", nullptr,
            json(sample<ProxyUsageSummary>()), QStringLiteral("ok"));
        row("proxyTurns", CALL(GatewayApi(requests).proxyTurns(50, 100), size), "GET", "/v1/proxy/turns?limit=50&offset=100", nullptr,
            json(wrapped<ProxyTurnRecord>("turns")), QStringLiteral("n=1"));
        // One turn lacking turn_id fails the whole list instead of being skipped.
        row("proxyTurns: a turn without turn_id fails the list", CALL(GatewayApi(requests).proxyTurns(1, 0), size), "GET",
            "/v1/proxy/turns?limit=1&offset=0", nullptr, json(R"({"turns":[{"tenant_id":"t"}]})"), undecodable());
        // Without a correction the key is left out entirely; the rating -1 is sent as it is.
        row("submitTurnFeedback without correction", CALL(GatewayApi(requests).submitTurnFeedback(u"t1"_qs, -1, std::nullopt), ok), "POST",
            "/v1/proxy/turns/t1/feedback", R"({"rating":-1})", empty(), QStringLiteral("ok"));
        row("submitTurnFeedback with correction", CALL(GatewayApi(requests).submitTurnFeedback(u"t1"_qs, 1, u"better"_qs), ok), "POST",
            "/v1/proxy/turns/t1/feedback", R"({"rating":1,"correction":"better"})", json("{}"), QStringLiteral("ok"));
        // Only turns_with_feedback is given, and that is enough to decode the stats.
        row("finetuneStats", CALL(GatewayApi(requests).finetuneStats(), [](const FinetuneStats &s) { return QString::number(s.turnsWithFeedback); }),
            "GET", "/v1/finetune/stats", nullptr, json(R"({"turns_with_feedback":3})"), QStringLiteral("3"));
        row("finetuneWeightSuggestions", CALL(GatewayApi(requests).finetuneWeightSuggestions(), size), "GET", "/v1/finetune/weight-suggestions",
            nullptr, json(wrapped<FinetuneWeightSuggestion>("suggestions")), QStringLiteral("n=1"));
        row("finetuneWeightBias", CALL(GatewayApi(requests).finetuneWeightBias(), size), "GET", "/v1/finetune/weight-bias", nullptr,
            json(wrapped<FinetuneWeightBias>("biases")), QStringLiteral("n=1"));
        // The learning rate goes out as a JSON number. An empty applied list gives n=0.
        row("applyFinetuneWeightSuggestions", CALL(GatewayApi(requests).applyFinetuneWeightSuggestions(0.5), size), "POST",
            "/v1/finetune/weight-suggestions/apply", R"({"learning_rate":0.5})", json(R"({"applied":[]})"), QStringLiteral("n=0"));

        // Memory pack exports hand back the engine's bytes untouched.
        row("exportPack", CALL(exportedText(requests), text), "POST", "/v1/packs/export",
            R"({"name":"olvane","mode":"live","include_archived":true,"include_blocks":true,"include_graph":true,"include_embeddings":false})",
            HttpResponse::text("PACK BYTES", 200, "application/octet-stream"), QStringLiteral("PACK BYTES"));
        // With no ids, memory_ids is still sent as an empty array, and an empty 200 answer gives
        // zero bytes, not an error.
        row("exportFrozenPackData of no ids", CALL(PacksApi(requests).exportFrozenPackData(u"sel"_qs, {}), [](const QByteArray &b) { return QString::number(b.size()); }),
            "POST", "/v1/packs/export",
            R"({"name":"sel","mode":"frozen","memory_ids":[],"include_blocks":false,"include_graph":true,"include_embeddings":false})",
            HttpResponse::text(QByteArray(), 200), QStringLiteral("0"));

        // Library pages and proposals.
        row("pages", CALL(LibraryApi(requests).pages(), size), "GET", "/v1/pages", nullptr,
            json("{\"count\":1,\"pages\":[" + sample<Page>() + "]}"), QStringLiteral("n=1"));
        // count is taken from the answer as it is: 7 while the page list is empty.
        row("listPages keeps the count", CALL(LibraryApi(requests).listPages(), [](const PageListResponse &r) { return QString::number(r.count); }),
            "GET", "/v1/pages", nullptr, json(R"({"count":7,"pages":[]})"), QStringLiteral("7"));
        // count is required, so an answer with only pages fails to decode.
        row("pages without count", CALL(LibraryApi(requests).pages(), size), "GET", "/v1/pages", nullptr, json(R"({"pages":[]})"), undecodable());
        row("syncPages", CALL(LibraryApi(requests).syncPages(), [](const PageSyncResponse &r) { return QString::number(r.synced); }), "POST",
            "/v1/pages/sync", nullptr, json(R"({"synced":4})"), QStringLiteral("4"));
        // A page's path keeps its slashes; each segment is encoded on its own.
        row("page a", CALL(LibraryApi(requests).page(u"a"_qs, true), ok), "GET", "/v1/pages/a?provenance=true", nullptr,
            json(sample<PageDetail>()), QStringLiteral("ok"));
        // The slash is kept, so the page path spans two segments.
        row("page notes/plan", CALL(LibraryApi(requests).page(u"notes/plan"_qs, true), ok), "GET", "/v1/pages/notes/plan?provenance=true",
            nullptr, json(sample<PageDetail>()), QStringLiteral("ok"));
        // Each segment is encoded on its own: the space becomes %20 and ? becomes %3F, while the
        // slash between segments stays.
        row("page a b/c?d", CALL(LibraryApi(requests).page(u"a b/c?d"_qs, true), ok), "GET", "/v1/pages/a%20b/c%3Fd?provenance=true",
            nullptr, json(sample<PageDetail>()), QStringLiteral("ok"));
        // Non-ASCII letters go out as percent-encoded UTF-8 bytes, and # becomes %23, so it is not
        // read as a fragment.
        row("page \u00fc/\u00e9#x", CALL(LibraryApi(requests).page(u"\u00fc/\u00e9#x"_qs, true), ok), "GET",
            "/v1/pages/%C3%BC/%C3%A9%23x?provenance=true", nullptr, json(sample<PageDetail>()), QStringLiteral("ok"));
        // With provenance false, the query is left out entirely, not sent as provenance=false.
        row("page without provenance", CALL(LibraryApi(requests).page(u"p"_qs, false), ok), "GET", "/v1/pages/p", nullptr,
            json(sample<PageDetail>()), QStringLiteral("ok"));
        row("pageProposals", CALL(LibraryApi(requests).pageProposals(u"needs review"_qs), size), "GET",
            "/v1/pages/proposals?status=needs%20review", nullptr, json(R"({"count":0,"proposals":[]})"), QStringLiteral("n=0"));
        // No content still sends the body {} with a JSON Content-Type, not an empty request.
        row("approvePageProposal without content posts {}", CALL(LibraryApi(requests).approvePageProposal(u"p1"_qs, std::nullopt), ok), "POST",
            "/v1/pages/proposals/p1/approve", "{}", json(R"({"approved":true,"commit":"c1"})"), QStringLiteral("ok"));
        // An empty 204 answer is accepted in place of the approval object.
        row("approvePageProposal answered 204", CALL(LibraryApi(requests).approvePageProposal(u"p1"_qs, u"x"_qs), ok), "POST",
            "/v1/pages/proposals/p1/approve", R"({"content":"x"})", empty(), QStringLiteral("ok"));
        row("rejectPageProposal answered 204", CALL(LibraryApi(requests).rejectPageProposal(u"p1"_qs), ok), "POST", "/v1/pages/proposals/p1/reject",
            nullptr, empty(), QStringLiteral("ok"));
        // A 200 plain-text answer fails here, unlike createMemory, which ignores a non-JSON
        // answer.
        row("rejectPageProposal answered nonsense", CALL(LibraryApi(requests).rejectPageProposal(u"p1"_qs), ok), "POST",
            "/v1/pages/proposals/p1/reject", nullptr, HttpResponse::text("done", 200), undecodable());

        // Memory blocks.
        row("memoryBlocks", CALL(LibraryApi(requests).memoryBlocks(), size), "GET", "/v1/blocks", nullptr, json(sampleList<MemoryBlock>()),
            QStringLiteral("n=1"));
        // ? in the name becomes %3F. A missing kind is left out, but enabled false is still sent.
        row("upsertMemoryBlock: no kind, enabled false kept", CALL(LibraryApi(requests).upsertMemoryBlock(u"a?b"_qs, u"c"_qs, std::nullopt, false), ok),
            "PUT", "/v1/blocks/a%3Fb", R"({"content":"c","enabled":false})", json(sample<MemoryBlock>()), QStringLiteral("ok"));
        row("upsertMemoryBlock with kind", CALL(LibraryApi(requests).upsertMemoryBlock(u"soul"_qs, u"c"_qs, u"soul"_qs, true), ok), "PUT",
            "/v1/blocks/soul", R"({"content":"c","kind":"soul","enabled":true})", json(sample<MemoryBlock>()), QStringLiteral("ok"));
        // With neither kind nor enabled, only content is sent. An empty object cannot be read as
        // the returned block.
        row("upsertMemoryBlock answered with no block", CALL(LibraryApi(requests).upsertMemoryBlock(u"x"_qs, u"c"_qs, std::nullopt, std::nullopt), ok),
            "PUT", "/v1/blocks/x", R"({"content":"c"})", json("{}"), undecodable());
        row("seedMemoryBlocks", CALL(LibraryApi(requests).seedMemoryBlocks(), number), "POST", "/v1/blocks/seed", nullptr, json(R"({"created":2})"),
            QStringLiteral("2"));
        row("memoryBlockHistory", CALL(LibraryApi(requests).memoryBlockHistory(u"a?b"_qs), size), "GET", "/v1/blocks/a%3Fb/history", nullptr,
            json("[]"), QStringLiteral("n=0"));
        row("deleteMemoryBlock", CALL(LibraryApi(requests).deleteMemoryBlock(u"x"_qs), ok), "DELETE", "/v1/blocks/x", nullptr, empty(),
            QStringLiteral("ok"));

        // Metrics, entities, profiles.
        row("mcpToolUsage", CALL(LibraryApi(requests).mcpToolUsage(7), ok), "GET", "/v1/metrics/mcp/tool-usage?window_days=7", nullptr,
            json(sample<McpToolUsageReport>()), QStringLiteral("ok"));
        row("entities", CALL(LibraryApi(requests).entities(200), size), "GET", "/v1/entities?limit=200", nullptr, json(sampleList<Entity>()),
            QStringLiteral("n=1"));
        row("profiles", CALL(LibraryApi(requests).profiles(100), size), "GET", "/v1/profiles?limit=100", nullptr, json(sampleList<UserProfile>()),
            QStringLiteral("n=1"));
        row("profile", CALL(LibraryApi(requests).profile(u"u1"_qs), ok), "GET", "/v1/profile/u1", nullptr, json(sample<UserProfile>()),
            QStringLiteral("ok"));
        row("traits", CALL(LibraryApi(requests).traits(u"u1"_qs), size), "GET", "/v1/profile/u1/traits", nullptr, json(sampleList<UserTrait>()),
            QStringLiteral("n=1"));
        row("saveTrait", CALL(LibraryApi(requests).saveTrait(u"u1"_qs, u"created_via"_qs, u"macos-app"_qs, 1.0, u"explicit"_qs), ok), "POST",
            "/v1/profile/u1/traits", R"({"key":"created_via","value":"macos-app","confidence":1.0,"source":"explicit"})",
            json("{}"), QStringLiteral("ok"));
        row("deleteTrait", CALL(LibraryApi(requests).deleteTrait(u"u1"_qs, u"tone"_qs), ok), "DELETE", "/v1/profile/u1/traits/tone", nullptr,
            empty(), QStringLiteral("ok"));

        // Tenant administration.
        row("tenants", CALL(TenantsApi(requests).tenants(), size), "GET", "/admin/tenants", nullptr, json(sampleList<Tenant>()), QStringLiteral("n=1"));
        row("createTenant", CALL(TenantsApi(requests).createTenant(u"Acme"_qs, u"acme"_qs, u"free"_qs), ok), "POST", "/admin/tenants",
            R"({"name":"Acme","slug":"acme","plan":"free"})", json(sample<Tenant>()), QStringLiteral("ok"));
        row("updateTenant: id is one segment", CALL(TenantsApi(requests).updateTenant(u"t/1"_qs, u"A"_qs, u"a"_qs, u"pro"_qs), ok), "PATCH",
            "/admin/tenants/t%2F1", R"({"name":"A","slug":"a","plan":"pro"})", json(sample<Tenant>()), QStringLiteral("ok"));
        row("deleteTenant", CALL(TenantsApi(requests).deleteTenant(u"t1"_qs), ok), "DELETE", "/admin/tenants/t1", nullptr, empty(), QStringLiteral("ok"));
        row("tenantUsage", CALL(TenantsApi(requests).tenantUsage(u"t1"_qs), ok), "GET", "/admin/tenants/t1/usage", nullptr,
            json(sample<TenantUsage>()), QStringLiteral("ok"));
        row("tenantKeys", CALL(TenantsApi(requests).tenantKeys(u"t1"_qs), size), "GET", "/admin/tenants/t1/keys", nullptr,
            json(sampleList<ApiKeyMetadata>()), QStringLiteral("n=1"));
        // The user id is stripped of the leading no-break space, space and trailing tab, but the
        // name " ci " is sent untrimmed.
        row("createKey trims the user id", CALL(TenantsApi(requests).createKey(u"t1"_qs, u" ci "_qs, u"reader"_qs, u"\u00a0 u1\t"_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":" ci ","role":"reader","user_id":"u1"})", json(sample<CreatedApiKey>()),
            QStringLiteral("ok"));
        // A user id that is blank after stripping is left out of the body.
        row("createKey with a blank user id", CALL(TenantsApi(requests).createKey(u"t1"_qs, u"ci"_qs, u"reader"_qs, u" \t "_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":"ci","role":"reader"})", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        // The trailing line break is not stripped; the user id goes out as "u1\n".
        row("createKey keeps a line break", CALL(TenantsApi(requests).createKey(u"t1"_qs, u"ci"_qs, u"reader"_qs, u"u1\n"_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":"ci","role":"reader","user_id":"u1\n"})", json(sample<CreatedApiKey>()),
            QStringLiteral("ok"));
        row("revokeKey", CALL(TenantsApi(requests).revokeKey(u"t1"_qs, u"k1"_qs), ok), "DELETE", "/admin/tenants/t1/keys/k1", nullptr, empty(),
            QStringLiteral("ok"));
        // The negative limit is passed through as it is, not clamped.
        row("keyLogs with a negative limit", CALL(TenantsApi(requests).keyLogs(u"t1"_qs, u"k1"_qs, -5), size), "GET",
            "/admin/tenants/t1/keys/k1/logs?limit=-5", nullptr, json(sampleList<ApiKeyLogEntry>()), QStringLiteral("n=1"));
        row("tenantMembers", CALL(TenantsApi(requests).tenantMembers(u"t1"_qs), size), "GET", "/admin/tenants/t1/members", nullptr,
            json(wrapped<TenantMember>("members")), QStringLiteral("n=1"));
        // The members must come wrapped under "members"; a bare array fails to decode.
        row("tenantMembers as a bare array", CALL(TenantsApi(requests).tenantMembers(u"t1"_qs), size), "GET", "/admin/tenants/t1/members", nullptr,
            json(sampleList<TenantMember>()), undecodable());
        row("upsertMember", CALL(TenantsApi(requests).upsertMember(u"t1"_qs, u"u1"_qs, u"admin"_qs), ok), "POST", "/admin/tenants/t1/members",
            R"({"user_id":"u1","role":"admin"})", json(sample<TenantMember>()), QStringLiteral("ok"));
        row("updateMemberRole", CALL(TenantsApi(requests).updateMemberRole(u"t1"_qs, u"u1"_qs, u"viewer"_qs), ok), "PATCH",
            "/admin/tenants/t1/members/u1", R"({"role":"viewer"})", json(sample<TenantMember>()), QStringLiteral("ok"));
        row("removeMember", CALL(TenantsApi(requests).removeMember(u"t1"_qs, u"u1"_qs), ok), "DELETE", "/admin/tenants/t1/members/u1", nullptr,
            json(sample<RemovedMemberResponse>()), QStringLiteral("ok"));
        // No name sends {}, while an empty name below sends "name":"" — the two cases stay
        // distinct.
        row("createMemberKey without name posts {}", CALL(TenantsApi(requests).createMemberKey(u"t1"_qs, u"u1"_qs, std::nullopt), ok), "POST",
            "/admin/tenants/t1/members/u1/keys", "{}", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        row("createMemberKey with an empty name", CALL(TenantsApi(requests).createMemberKey(u"t1"_qs, u"u1"_qs, QString()), ok), "POST",
            "/admin/tenants/t1/members/u1/keys", R"({"name":""})", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        row("wipeAllData", CALL(TenantsApi(requests).wipeAllData(), number), "POST", "/admin/wipe", nullptr, json(R"({"rows_removed":12})"),
            QStringLiteral("12"));

        // Sync, materializer, expertise, webhooks, connections, instructions, router.
        row("syncStatus", CALL(ServicesApi(requests).syncStatus(), ok), "GET", "/v1/sync/status", nullptr, json("{}"), QStringLiteral("ok"));
        row("syncNow", CALL(ServicesApi(requests).syncNow(), ok), "POST", "/v1/sync/now", nullptr, json("{}"), QStringLiteral("ok"));
        // The answer {} decodes with an interval of 300, so a missing interval is filled in, not
        // an error.
        row("materializerSettings", CALL(ServicesApi(requests).materializerSettings(), [](const MaterializerSettings &s) { return QString::number(s.intervalSecs); }),
            "GET", "/v1/settings/materializer", nullptr, json("{}"), QStringLiteral("300"));
        // The result is decoded from the PUT's own answer, with no read-back request; endpoints()
        // checks that only one request was sent.
        row("setMaterializerSettings answers from the PUT",
            CALL(ServicesApi(requests).setMaterializerSettings(true, {MaterializerTarget{u"/p"_qs, {u"AGENTS.md"_qs}}}),
                 [](const MaterializerSettings &s) { return flag(s.enabled); }),
            "PUT", "/v1/settings/materializer", R"({"enabled":true,"targets":[{"dir":"/p","files":["AGENTS.md"]}]})",
            json(R"({"enabled":true})"), QStringLiteral("true"));
        row("setMaterializerSettings without targets", CALL(ServicesApi(requests).setMaterializerSettings(false, {}), ok), "PUT",
            "/v1/settings/materializer", R"({"enabled":false,"targets":[]})", json("{}"), QStringLiteral("ok"));
        row("materializeNow dry run", CALL(ServicesApi(requests).materializeNow(true), ok), "POST", "/v1/materialize", R"({"dry_run":true})",
            json("{}"), QStringLiteral("ok"));
        row("entityExpertise", CALL(ServicesApi(requests).entityExpertise(1, 100), size), "GET", "/v1/entities/expertise?min_facts=1&limit=100",
            nullptr, json(wrapped<EntityExpertise>("entities")), QStringLiteral("n=1"));
        row("webhooks", CALL(ServicesApi(requests).webhooks(), size), "GET", "/v1/webhooks", nullptr, json(sampleList<WebhookEndpoint>()),
            QStringLiteral("n=1"));
        row("createWebhook", CALL(ServicesApi(requests).createWebhook(u"https://h/x"_qs, u"s"_qs, {u"memory.created"_qs}), ok), "POST",
            "/v1/webhooks", R"({"url":"https://h/x","secret":"s","events":["memory.created"]})", json(sample<WebhookEndpoint>()),
            QStringLiteral("ok"));
        row("deleteWebhook: id is one segment", CALL(ServicesApi(requests).deleteWebhook(u"w/1"_qs), ok), "DELETE", "/v1/webhooks/w%2F1", nullptr,
            empty(), QStringLiteral("ok"));
        // The payload map goes out as a JSON object of strings, with both keys kept.
        row("triggerWebhook keeps payload keys",
            CALL(ServicesApi(requests).triggerWebhook(u"MemoryCreated"_qs, {{u"source"_qs, u"macos-app"_qs}, {u"test_key"_qs, u"true"_qs}}), ok), "POST",
            "/v1/webhooks/trigger", R"({"event":"MemoryCreated","payload":{"source":"macos-app","test_key":"true"}})",
            HttpResponse::text("queued"), QStringLiteral("ok"));
        // active_only false is still sent explicitly in the query.
        row("connections", CALL(ServicesApi(requests).connections(100, false), size), "GET", "/admin/connections?limit=100&active_only=false",
            nullptr, json(sampleList<McpConnection>()), QStringLiteral("n=1"));
        row("connectionActivity", CALL(ServicesApi(requests).connectionActivity(30), size), "GET", "/admin/connections/activity?limit=30", nullptr,
            json(sampleList<McpToolCallActivity>()), QStringLiteral("n=1"));
        // An empty custom text is a valid answer, but the key itself is required, as the next row
        // shows.
        row("getMcpInstructions empty", CALL(ServicesApi(requests).getMcpInstructions(), text), "GET", "/v1/mcp/instructions", nullptr,
            json(R"({"custom_instructions":""})"), QString());
        row("getMcpInstructions missing", CALL(ServicesApi(requests).getMcpInstructions(), text), "GET", "/v1/mcp/instructions", nullptr,
            json("{}"), undecodable());
        row("updateMcpInstructions", CALL(ServicesApi(requests).updateMcpInstructions(u"be brief"_qs), ok), "PUT", "/v1/mcp/instructions",
            R"({"custom_instructions":"be brief"})", empty(), QStringLiteral("ok"));
        // & and = in the transport are encoded as %26 and %3D, so they cannot add query
        // parameters.
        row("mcpInstructions: transport encoded", CALL(ServicesApi(requests).mcpInstructions(u"remote&x=1"_qs, true), text), "GET",
            "/v1/mcp/instructions?transport=remote%26x%3D1&include_custom=true", nullptr, json(R"({"mcp_instructions":"text"})"),
            QStringLiteral("text"));
        // Every key of the answer is kept, including ones the client has no field for.
        row("routerIntent keeps keys", CALL(ServicesApi(requests).routerIntent(u"q"_qs), pairs), "POST", "/admin/router/intent", R"({"query":"q"})",
            json(R"({"intent_name":"recall","b":"x"})"), QStringLiteral("b=x,intent_name=recall"));
        // A non-string value makes the intent answer undecodable.
        row("routerIntent with a number value", CALL(ServicesApi(requests).routerIntent(u"q"_qs), pairs), "POST", "/admin/router/intent",
            R"({"query":"q"})", json(R"({"confidence":0.5})"), undecodable());

        // Conversation ingest and transcript import.
        row("ingestConversation", CALL(IngestApi(requests).ingestConversation(u"u"_qs, u"a"_qs, u"s1"_qs), ok), "POST", "/v1/ingest/conversation",
            R"({"user_message":"u","assistant_response":"a","session_id":"s1","space":"session"})", HttpResponse::text("ok"),
            QStringLiteral("ok"));
        // Both pending and llm_backend are read.
        row("conversationQueueStats",
            CALL(IngestApi(requests).conversationQueueStats(), [](const ConversationQueueStats &s) { return QStringLiteral("%1 %2").arg(s.pending).arg(s.llmBackend); }),
            "GET", "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3,"llm_backend":"none"})"), QStringLiteral("3 none"));
        // llm_backend is required for the stats, so an answer without it fails.
        row("conversationQueueStats without backend", CALL(IngestApi(requests).conversationQueueStats(), ok), "GET",
            "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3})"), undecodable());
        // The same answer that fails the stats call works here, because only pending is read.
        row("conversationPendingCount needs no backend", CALL(IngestApi(requests).conversationPendingCount(), number), "GET",
            "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3})"), QStringLiteral("3"));
        // The available sources are decoded down to each display name.
        row("transcriptImportSettings",
            CALL(IngestApi(requests).transcriptImportSettings(), [](const TranscriptImportSettings &s) { return s.availableSources.value(0).displayName; }),
            "GET", "/v1/settings/transcript-import", nullptr,
            json(R"({"enabled":true,"sources":["claude_code"],"include_dirs":[],"available_sources":[{"source_id":"claude_code","display_name":"Claude Code","default_roots":["~/.claude"]}]})"),
            QStringLiteral("Claude Code"));
        // With no source, the key is left out and dry_run is still sent.
        row("scanTranscripts of every source", CALL(IngestApi(requests).scanTranscripts(std::nullopt, true), ok), "POST",
            "/v1/ingest/transcript/scan", R"({"dry_run":true})", json(sample<TranscriptScanReport>()), QStringLiteral("ok"));
        row("scanTranscripts of one source", CALL(IngestApi(requests).scanTranscripts(u"claude_code"_qs, false), ok), "POST",
            "/v1/ingest/transcript/scan", R"({"source":"claude_code","dry_run":false})", json(sample<TranscriptScanReport>()),
            QStringLiteral("ok"));
        row("purgeTranscriptSource",
            CALL(IngestApi(requests).purgeTranscriptSource(u"claude_code"_qs), [](const TranscriptPurgeResult &r) { return QString::number(r.deleted); }),
            "POST", "/v1/ingest/transcript/purge", R"({"source":"claude_code"})", json(R"({"source":"claude_code","deleted":4})"),
            QStringLiteral("4"));
        row("ingestConversationBatch",
            CALL(IngestApi(requests).ingestConversationBatch(QList<IngestTurn>{{u"u"_qs, u"a"_qs}}, u"chatgpt_import"_qs),
                 [](const BatchIngestResult &r) {
                     // A null duplicates value decodes as an empty optional, shown as "none".
                     return QStringLiteral("%1/%2/%3").arg(r.queued).arg(r.rejected).arg(r.duplicates ? QString::number(*r.duplicates) : QStringLiteral("none"));
                 }),
            "POST", "/v1/ingest/conversation/batch",
            R"({"turns":[{"user_message":"u","assistant_response":"a"}],"source":"chatgpt_import"})",
            json(R"({"queued":1,"rejected":0,"duplicates":null})"), QStringLiteral("1/0/none"));
        // An answer without duplicates is accepted, so that field is optional.
        row("ingestConversationBatch of nothing", CALL(IngestApi(requests).ingestConversationBatch(QList<IngestTurn>{}, u"x"_qs), ok), "POST",
            "/v1/ingest/conversation/batch", R"({"turns":[],"source":"x"})", json(R"({"queued":0,"rejected":0})"),
            QStringLiteral("ok"));
        // rejected, unlike duplicates, is required.
        row("ingestConversationBatch answer without rejected", CALL(IngestApi(requests).ingestConversationBatch(QList<IngestTurn>{}, u"x"_qs), ok),
            "POST", "/v1/ingest/conversation/batch", R"({"turns":[],"source":"x"})", json(R"({"queued":0})"), undecodable());

        // Context.
        row("getContext null", CALL(GraphApi(requests).getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json(R"({"context":null})"), QString());
        // Extra keys in the answer are ignored.
        row("getContext text", CALL(GraphApi(requests).getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json(R"({"context":"ctx","other":1})"), QStringLiteral("ctx"));
        // A missing context reads as no text, unlike getMcpInstructions, where a missing key
        // fails.
        row("getContext without context", CALL(GraphApi(requests).getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json("{}"), QString());
        // A non-string context fails to decode instead of being turned into text.
        row("getContext with a number", CALL(GraphApi(requests).getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json(R"({"context":5})"), undecodable());
    }

    void endpoints()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(HttpResponse, reply);
        QFETCH(QString, expected);

        // A fresh peer for every row. The fallback gives the row's reply to any method and target,
        // so a wrong target still gets an answer and fails only at the target check.
        HttpPeer peer;
        peer.setFallback([reply](const HttpRequest &) { return reply; });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        api.setAdminToken(QStringLiteral("admin-token"));

        // Owned by a live object: the owned path must hand every answer through unchanged.
        QObject owner;
        // The call receives the context by value, and it names the owner as a QObject that
        // outlives the call.
        const QString outcome = run(call(RequestContext(&api, &owner)));
        // A trailing "*" turns the check into a prefix match, used for decoding errors whose
        // wording comes from the decoder.
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(outcome.startsWith(expected.chopped(1)), qPrintable(outcome));
        else
            QCOMPARE(outcome, expected);

        // Every endpoint here makes exactly one request.
        QCOMPARE(peer.requestCount(), 1);
        const HttpRequest request = peer.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer admin-token"));
        // A null expected body means the request must carry neither a Content-Type nor any body
        // bytes.
        if (body.isNull()) {
            QVERIFY2(!request.hasHeader("Content-Type"), request.header("Content-Type").constData());
            QVERIFY(request.body.isEmpty());
        } else {
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QJsonParseError error;
            // The body must parse as JSON, and it is then compared parsed, so key order and
            // spacing do not matter. A parse error is reported with the raw body.
            const QJsonDocument sent = QJsonDocument::fromJson(request.body, &error);
            QVERIFY2(error.error == QJsonParseError::NoError, request.body.constData());
            QCOMPARE(sent, QJsonDocument::fromJson(body));
        }
    }
};

// Builds a main without a GUI application. The moc include is needed because a Q_OBJECT class is
// defined inside this source file.
QTEST_GUILESS_MAIN(ApiEndpointsTest)
#include "tst_apiendpoints.moc"
