#include "ApiTestSupport.h"

#include "support/HttpPeer.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace olvane::api;
using namespace olvane::api::testing;
using namespace olvane::model;
using namespace olvane::test;

// One endpoint call against the peer, reduced to a text that a row can compare.
using Call = std::function<QCoro::Task<QString>(ApiClient &)>;
Q_DECLARE_METATYPE(Call)

namespace {

// A valid engine answer for a record: its default value as the engine would send it.
template <typename T>
QByteArray sample()
{
    return encodeJson(T{});
}

template <typename T>
QByteArray sampleList()
{
    return '[' + sample<T>() + ']';
}

template <typename T>
QByteArray wrapped(const char *key)
{
    return QByteArray("{\"") + key + "\":[" + sample<T>() + "]}";
}

const auto ok = [](const auto &) { return QStringLiteral("ok"); };
const auto size = [](const auto &list) { return QStringLiteral("n=%1").arg(list.size()); };
const auto number = [](qint64 value) { return QString::number(value); };
const auto text = [](const QString &value) { return value; };
const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
const auto pairs = [](const QMap<QString, QString> &map) {
    QStringList items;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        items.append(it.key() + QLatin1Char('=') + it.value());
    return items.join(QLatin1Char(','));
};

} // namespace

#define CALL(expression, describeValue)                                                                                \
    Call([](ApiClient &api) { return describeTask((expression), describeValue); })

class ApiEndpointsTest : public QObject
{
    Q_OBJECT

    void row(const char *name, Call call, const char *method, const char *target, const char *body,
             const HttpResponse &reply, const QString &expected)
    {
        QTest::newRow(name) << call << QByteArray(method) << QByteArray(target) << (body ? QByteArray(body) : QByteArray())
                            << reply << expected;
    }

    static HttpResponse json(const QByteArray &body) { return HttpResponse::json(body); }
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
        row("memories without filters", CALL(api.memories({}, {}, {}, false, 20), size), "GET", "/v1/memories?limit=20",
            nullptr, json(sampleList<MemoryUnit>()), QStringLiteral("n=1"));
        row("memories with every filter", CALL(api.memories(u"user"_qs, u"episodic"_qs, u"archived"_qs, true, 50), size), "GET",
            "/v1/memories?limit=50&space=user&memory_type=episodic&lifecycle=archived&recent=true", nullptr, json("[]"),
            QStringLiteral("n=0"));
        row("memories: empty space kept, filter values encoded", CALL(api.memories(QString(), u"R&D"_qs, {}, false, 5), size),
            "GET", "/v1/memories?limit=5&space=&memory_type=R%26D", nullptr, json("[]"), QStringLiteral("n=0"));
        row("createMemory ignores a non-JSON answer",
            CALL(api.createMemory(u"c"_qs, u"episodic"_qs, u"user"_qs, {u"quick_capture"_qs, u"x"_qs}, false), ok), "POST",
            "/v1/memories",
            R"({"content":"c","memory_type":"episodic","space":"user","tags":["quick_capture","x"],"evergreen":false})",
            HttpResponse::text("created", 201), QStringLiteral("ok"));
        row("addMemoriesBatch",
            CALL(api.addMemoriesBatch({BatchMemoryItem{u"c"_qs, u"semantic"_qs, u"s"_qs, {u"t"_qs}, true}}), number), "POST",
            "/v1/memories/batch",
            R"({"memories":[{"content":"c","memory_type":"semantic","space":"s","tags":["t"],"evergreen":true}]})",
            json(R"({"inserted":1})"), QStringLiteral("1"));
        row("addMemoriesBatch of nothing", CALL(api.addMemoriesBatch({}), number), "POST", "/v1/memories/batch",
            R"({"memories":[]})", json(R"({"inserted":0})"), QStringLiteral("0"));
        row("deleteMemory: id with a slash is one segment", CALL(api.deleteMemory(u"a/b"_qs), ok), "DELETE",
            "/v1/memories/a%2Fb", nullptr, empty(), QStringLiteral("ok"));
        row("deleteMemory: 404", CALL(api.deleteMemory(u"m1"_qs), ok), "DELETE", "/v1/memories/m1", nullptr,
            HttpResponse::text("gone", 404), QStringLiteral("error: HTTP 404: gone"));
        row("addMemoryTag", CALL(api.addMemoryTag(u"m1"_qs, u"t"_qs), flag), "POST", "/v1/memories/m1/tags", R"({"tag":"t"})",
            json(R"({"added":true})"), QStringLiteral("true"));
        row("updateMemory with an empty answer", CALL(api.updateMemory(u"m1"_qs, u"new"_qs), ok), "PUT", "/v1/memories/m1",
            R"({"content":"new"})", HttpResponse::text(QByteArray(), 200), QStringLiteral("ok"));
        row("searchMemories encodes the whole query", CALL(api.searchMemories(u"a b&c"_qs, 5), size), "GET",
            "/v1/search?q=a%20b%26c&top_k=5", nullptr, json(wrapped<SearchResult>("results")), QStringLiteral("n=1"));
        row("searchMemories without results", CALL(api.searchMemories(u"C++"_qs, 5), size), "GET",
            "/v1/search?q=C%2B%2B&top_k=5", nullptr, json("{}"), undecodable());
        row("transitionMemory", CALL(api.transitionMemory(u"m1"_qs, u"archived"_qs), ok), "POST", "/v1/memories/m1/transition",
            R"({"to":"archived"})", json("{}"), QStringLiteral("ok"));
        row("applyLifecycle",
            CALL(api.applyLifecycle(),
                 [](const LifecycleReport &r) { return QStringLiteral("%1/%2/%3/%4").arg(r.activated).arg(r.archived).arg(r.expired).arg(r.promoted); }),
            "POST", "/v1/lifecycle/apply", nullptr, json(R"({"activated":1,"archived":2,"expired":3,"promoted":4})"),
            QStringLiteral("1/2/3/4"));
        row("applyLifecycle missing a count", CALL(api.applyLifecycle(), ok), "POST", "/v1/lifecycle/apply", nullptr,
            json(R"({"activated":1,"archived":2,"expired":3})"), undecodable());
        row("lookupMemoryAuthors keeps ids as sent", CALL(api.lookupMemoryAuthors({u"mem_a1"_qs}), pairs), "POST",
            "/v1/memories/authors/lookup", R"({"memory_ids":["mem_a1"]})", json(R"({"authors":{"mem_a1":"claude"}})"),
            QStringLiteral("mem_a1=claude"));
        row("commitHistory", CALL(api.commitHistory(30), size), "GET", "/v1/commits?limit=30", nullptr,
            json(sampleList<AuditCommit>()), QStringLiteral("n=1"));
        row("memoryHistory", CALL(api.memoryHistory(u"m 1"_qs), size), "GET", "/v1/audit/m%201", nullptr,
            json(sampleList<AuditCommit>()), QStringLiteral("n=1"));
        row("memoryAudit", CALL(api.memoryAudit(u"m1"_qs), size), "GET", "/v1/audit/m1", nullptr, json("[]"), QStringLiteral("n=0"));
        row("diffMemoryStructural", CALL(api.diffMemoryStructural(u"abc"_qs, u"d+f"_qs), ok), "GET",
            "/v1/diff/structural?from=abc&to=d%2Bf", nullptr, json(sample<StructuralDiff>()), QStringLiteral("ok"));
        row("timeTravel cuts fractions of a second",
            CALL(api.timeTravel(u"q"_qs, QDateTime::fromString(u"2024-03-05T09:08:09.750+02:00"_qs, Qt::ISODateWithMs), 10), size),
            "GET", "/v1/time_travel?q=q&at=2024-03-05T07%3A08%3A09Z&top_k=10", nullptr, json("[]"), QStringLiteral("n=0"));

        // Gateway and fine-tuning.
        row("proxyUsage", CALL(api.proxyUsage(7), ok), "GET", "/v1/proxy/usage?window_days=7", nullptr,
            json(sample<ProxyUsageSummary>()), QStringLiteral("ok"));
        row("proxyTurns", CALL(api.proxyTurns(50, 100), size), "GET", "/v1/proxy/turns?limit=50&offset=100", nullptr,
            json(wrapped<ProxyTurnRecord>("turns")), QStringLiteral("n=1"));
        row("proxyTurns: a turn without turn_id fails the list", CALL(api.proxyTurns(1, 0), size), "GET",
            "/v1/proxy/turns?limit=1&offset=0", nullptr, json(R"({"turns":[{"tenant_id":"t"}]})"), undecodable());
        row("submitTurnFeedback without correction", CALL(api.submitTurnFeedback(u"t1"_qs, -1, std::nullopt), ok), "POST",
            "/v1/proxy/turns/t1/feedback", R"({"rating":-1})", empty(), QStringLiteral("ok"));
        row("submitTurnFeedback with correction", CALL(api.submitTurnFeedback(u"t1"_qs, 1, u"better"_qs), ok), "POST",
            "/v1/proxy/turns/t1/feedback", R"({"rating":1,"correction":"better"})", json("{}"), QStringLiteral("ok"));
        row("finetuneStats", CALL(api.finetuneStats(), [](const FinetuneStats &s) { return QString::number(s.turnsWithFeedback); }),
            "GET", "/v1/finetune/stats", nullptr, json(R"({"turns_with_feedback":3})"), QStringLiteral("3"));
        row("finetuneWeightSuggestions", CALL(api.finetuneWeightSuggestions(), size), "GET", "/v1/finetune/weight-suggestions",
            nullptr, json(wrapped<FinetuneWeightSuggestion>("suggestions")), QStringLiteral("n=1"));
        row("finetuneWeightBias", CALL(api.finetuneWeightBias(), size), "GET", "/v1/finetune/weight-bias", nullptr,
            json(wrapped<FinetuneWeightBias>("biases")), QStringLiteral("n=1"));
        row("applyFinetuneWeightSuggestions", CALL(api.applyFinetuneWeightSuggestions(0.5), size), "POST",
            "/v1/finetune/weight-suggestions/apply", R"({"learning_rate":0.5})", json(R"({"applied":[]})"), QStringLiteral("n=0"));

        // Memory pack exports hand back the engine's bytes untouched.
        row("exportPackData", CALL(api.exportPackData(u"olvane"_qs, false), [](const QByteArray &b) { return QString::fromUtf8(b); }),
            "POST", "/v1/packs/export",
            R"({"name":"olvane","mode":"live","include_archived":true,"include_blocks":true,"include_graph":true,"include_embeddings":false})",
            HttpResponse::text("PACK BYTES", 200, "application/octet-stream"), QStringLiteral("PACK BYTES"));
        row("exportFrozenPackData of no ids", CALL(api.exportFrozenPackData(u"sel"_qs, {}), [](const QByteArray &b) { return QString::number(b.size()); }),
            "POST", "/v1/packs/export",
            R"({"name":"sel","mode":"frozen","memory_ids":[],"include_blocks":false,"include_graph":true,"include_embeddings":false})",
            HttpResponse::text(QByteArray(), 200), QStringLiteral("0"));

        // Library pages and proposals.
        row("pages", CALL(api.pages(), size), "GET", "/v1/pages", nullptr,
            json("{\"count\":1,\"pages\":[" + sample<Page>() + "]}"), QStringLiteral("n=1"));
        row("listPages keeps the count", CALL(api.listPages(), [](const PageListResponse &r) { return QString::number(r.count); }),
            "GET", "/v1/pages", nullptr, json(R"({"count":7,"pages":[]})"), QStringLiteral("7"));
        row("pages without count", CALL(api.pages(), size), "GET", "/v1/pages", nullptr, json(R"({"pages":[]})"), undecodable());
        row("syncPages", CALL(api.syncPages(), [](const PageSyncResponse &r) { return QString::number(r.synced); }), "POST",
            "/v1/pages/sync", nullptr, json(R"({"synced":4})"), QStringLiteral("4"));
        row("page: a path is one segment, provenance asked", CALL(api.page(u"notes/2024 plan"_qs, true), ok), "GET",
            "/v1/pages/notes%2F2024%20plan?provenance=true", nullptr, json(sample<PageDetail>()), QStringLiteral("ok"));
        row("page without provenance", CALL(api.page(u"p"_qs, false), ok), "GET", "/v1/pages/p", nullptr,
            json(sample<PageDetail>()), QStringLiteral("ok"));
        row("pageProposals", CALL(api.pageProposals(u"needs review"_qs), size), "GET",
            "/v1/pages/proposals?status=needs%20review", nullptr, json(R"({"count":0,"proposals":[]})"), QStringLiteral("n=0"));
        row("approvePageProposal without content posts {}", CALL(api.approvePageProposal(u"p1"_qs, std::nullopt), ok), "POST",
            "/v1/pages/proposals/p1/approve", "{}", json(R"({"approved":true,"commit":"c1"})"), QStringLiteral("ok"));
        row("approvePageProposal answered 204", CALL(api.approvePageProposal(u"p1"_qs, u"x"_qs), ok), "POST",
            "/v1/pages/proposals/p1/approve", R"({"content":"x"})", empty(), QStringLiteral("ok"));
        row("rejectPageProposal answered 204", CALL(api.rejectPageProposal(u"p1"_qs), ok), "POST", "/v1/pages/proposals/p1/reject",
            nullptr, empty(), QStringLiteral("ok"));
        row("rejectPageProposal answered nonsense", CALL(api.rejectPageProposal(u"p1"_qs), ok), "POST",
            "/v1/pages/proposals/p1/reject", nullptr, HttpResponse::text("done", 200), undecodable());

        // Memory blocks.
        row("memoryBlocks", CALL(api.memoryBlocks(), size), "GET", "/v1/blocks", nullptr, json(sampleList<MemoryBlock>()),
            QStringLiteral("n=1"));
        row("upsertMemoryBlock: no kind, enabled false kept", CALL(api.upsertMemoryBlock(u"a?b"_qs, u"c"_qs, std::nullopt, false), ok),
            "PUT", "/v1/blocks/a%3Fb", R"({"content":"c","enabled":false})", json(sample<MemoryBlock>()), QStringLiteral("ok"));
        row("upsertMemoryBlock with kind", CALL(api.upsertMemoryBlock(u"soul"_qs, u"c"_qs, u"soul"_qs, true), ok), "PUT",
            "/v1/blocks/soul", R"({"content":"c","kind":"soul","enabled":true})", json(sample<MemoryBlock>()), QStringLiteral("ok"));
        row("upsertMemoryBlock answered with no block", CALL(api.upsertMemoryBlock(u"x"_qs, u"c"_qs, std::nullopt, std::nullopt), ok),
            "PUT", "/v1/blocks/x", R"({"content":"c"})", json("{}"), undecodable());
        row("seedMemoryBlocks", CALL(api.seedMemoryBlocks(), number), "POST", "/v1/blocks/seed", nullptr, json(R"({"created":2})"),
            QStringLiteral("2"));
        row("memoryBlockHistory", CALL(api.memoryBlockHistory(u"a?b"_qs), size), "GET", "/v1/blocks/a%3Fb/history", nullptr,
            json("[]"), QStringLiteral("n=0"));
        row("deleteMemoryBlock", CALL(api.deleteMemoryBlock(u"x"_qs), ok), "DELETE", "/v1/blocks/x", nullptr, empty(),
            QStringLiteral("ok"));

        // Metrics, entities, profiles.
        row("mcpToolUsage", CALL(api.mcpToolUsage(7), ok), "GET", "/v1/metrics/mcp/tool-usage?window_days=7", nullptr,
            json(sample<McpToolUsageReport>()), QStringLiteral("ok"));
        row("entities", CALL(api.entities(200), size), "GET", "/v1/entities?limit=200", nullptr, json(sampleList<Entity>()),
            QStringLiteral("n=1"));
        row("profiles", CALL(api.profiles(100), size), "GET", "/v1/profiles?limit=100", nullptr, json(sampleList<UserProfile>()),
            QStringLiteral("n=1"));
        row("profile", CALL(api.profile(u"u1"_qs), ok), "GET", "/v1/profile/u1", nullptr, json(sample<UserProfile>()),
            QStringLiteral("ok"));
        row("traits", CALL(api.traits(u"u1"_qs), size), "GET", "/v1/profile/u1/traits", nullptr, json(sampleList<UserTrait>()),
            QStringLiteral("n=1"));
        row("saveTrait", CALL(api.saveTrait(u"u1"_qs, u"created_via"_qs, u"macos-app"_qs, 1.0, u"explicit"_qs), ok), "POST",
            "/v1/profile/u1/traits", R"({"key":"created_via","value":"macos-app","confidence":1.0,"source":"explicit"})",
            json("{}"), QStringLiteral("ok"));
        row("deleteTrait", CALL(api.deleteTrait(u"u1"_qs, u"tone"_qs), ok), "DELETE", "/v1/profile/u1/traits/tone", nullptr,
            empty(), QStringLiteral("ok"));

        // Tenant administration.
        row("tenants", CALL(api.tenants(), size), "GET", "/admin/tenants", nullptr, json(sampleList<Tenant>()), QStringLiteral("n=1"));
        row("createTenant", CALL(api.createTenant(u"Acme"_qs, u"acme"_qs, u"free"_qs), ok), "POST", "/admin/tenants",
            R"({"name":"Acme","slug":"acme","plan":"free"})", json(sample<Tenant>()), QStringLiteral("ok"));
        row("updateTenant: id is one segment", CALL(api.updateTenant(u"t/1"_qs, u"A"_qs, u"a"_qs, u"pro"_qs), ok), "PATCH",
            "/admin/tenants/t%2F1", R"({"name":"A","slug":"a","plan":"pro"})", json(sample<Tenant>()), QStringLiteral("ok"));
        row("deleteTenant", CALL(api.deleteTenant(u"t1"_qs), ok), "DELETE", "/admin/tenants/t1", nullptr, empty(), QStringLiteral("ok"));
        row("tenantUsage", CALL(api.tenantUsage(u"t1"_qs), ok), "GET", "/admin/tenants/t1/usage", nullptr,
            json(sample<TenantUsage>()), QStringLiteral("ok"));
        row("tenantKeys", CALL(api.tenantKeys(u"t1"_qs), size), "GET", "/admin/tenants/t1/keys", nullptr,
            json(sampleList<ApiKeyMetadata>()), QStringLiteral("n=1"));
        row("createKey trims the user id", CALL(api.createKey(u"t1"_qs, u" ci "_qs, u"reader"_qs, u"\u00a0 u1\t"_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":" ci ","role":"reader","user_id":"u1"})", json(sample<CreatedApiKey>()),
            QStringLiteral("ok"));
        row("createKey with a blank user id", CALL(api.createKey(u"t1"_qs, u"ci"_qs, u"reader"_qs, u" \t "_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":"ci","role":"reader"})", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        row("createKey keeps a line break", CALL(api.createKey(u"t1"_qs, u"ci"_qs, u"reader"_qs, u"u1\n"_qs), ok), "POST",
            "/admin/tenants/t1/keys", R"({"name":"ci","role":"reader","user_id":"u1\n"})", json(sample<CreatedApiKey>()),
            QStringLiteral("ok"));
        row("revokeKey", CALL(api.revokeKey(u"t1"_qs, u"k1"_qs), ok), "DELETE", "/admin/tenants/t1/keys/k1", nullptr, empty(),
            QStringLiteral("ok"));
        row("keyLogs with a negative limit", CALL(api.keyLogs(u"t1"_qs, u"k1"_qs, -5), size), "GET",
            "/admin/tenants/t1/keys/k1/logs?limit=-5", nullptr, json(sampleList<ApiKeyLogEntry>()), QStringLiteral("n=1"));
        row("tenantMembers", CALL(api.tenantMembers(u"t1"_qs), size), "GET", "/admin/tenants/t1/members", nullptr,
            json(wrapped<TenantMember>("members")), QStringLiteral("n=1"));
        row("tenantMembers as a bare array", CALL(api.tenantMembers(u"t1"_qs), size), "GET", "/admin/tenants/t1/members", nullptr,
            json(sampleList<TenantMember>()), undecodable());
        row("upsertMember", CALL(api.upsertMember(u"t1"_qs, u"u1"_qs, u"admin"_qs), ok), "POST", "/admin/tenants/t1/members",
            R"({"user_id":"u1","role":"admin"})", json(sample<TenantMember>()), QStringLiteral("ok"));
        row("updateMemberRole", CALL(api.updateMemberRole(u"t1"_qs, u"u1"_qs, u"viewer"_qs), ok), "PATCH",
            "/admin/tenants/t1/members/u1", R"({"role":"viewer"})", json(sample<TenantMember>()), QStringLiteral("ok"));
        row("removeMember", CALL(api.removeMember(u"t1"_qs, u"u1"_qs), ok), "DELETE", "/admin/tenants/t1/members/u1", nullptr,
            json(sample<RemovedMemberResponse>()), QStringLiteral("ok"));
        row("createMemberKey without name posts {}", CALL(api.createMemberKey(u"t1"_qs, u"u1"_qs, std::nullopt), ok), "POST",
            "/admin/tenants/t1/members/u1/keys", "{}", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        row("createMemberKey with an empty name", CALL(api.createMemberKey(u"t1"_qs, u"u1"_qs, QString()), ok), "POST",
            "/admin/tenants/t1/members/u1/keys", R"({"name":""})", json(sample<CreatedApiKey>()), QStringLiteral("ok"));
        row("wipeAllData", CALL(api.wipeAllData(), number), "POST", "/admin/wipe", nullptr, json(R"({"rows_removed":12})"),
            QStringLiteral("12"));

        // Sync, materializer, expertise, webhooks, connections, instructions, router.
        row("syncStatus", CALL(api.syncStatus(), ok), "GET", "/v1/sync/status", nullptr, json("{}"), QStringLiteral("ok"));
        row("syncNow", CALL(api.syncNow(), ok), "POST", "/v1/sync/now", nullptr, json("{}"), QStringLiteral("ok"));
        row("materializerSettings", CALL(api.materializerSettings(), [](const MaterializerSettings &s) { return QString::number(s.intervalSecs); }),
            "GET", "/v1/settings/materializer", nullptr, json("{}"), QStringLiteral("300"));
        row("setMaterializerSettings answers from the PUT",
            CALL(api.setMaterializerSettings(true, {MaterializerTarget{u"/p"_qs, {u"AGENTS.md"_qs}}}),
                 [](const MaterializerSettings &s) { return flag(s.enabled); }),
            "PUT", "/v1/settings/materializer", R"({"enabled":true,"targets":[{"dir":"/p","files":["AGENTS.md"]}]})",
            json(R"({"enabled":true})"), QStringLiteral("true"));
        row("setMaterializerSettings without targets", CALL(api.setMaterializerSettings(false, {}), ok), "PUT",
            "/v1/settings/materializer", R"({"enabled":false,"targets":[]})", json("{}"), QStringLiteral("ok"));
        row("materializeNow dry run", CALL(api.materializeNow(true), ok), "POST", "/v1/materialize", R"({"dry_run":true})",
            json("{}"), QStringLiteral("ok"));
        row("entityExpertise", CALL(api.entityExpertise(1, 100), size), "GET", "/v1/entities/expertise?min_facts=1&limit=100",
            nullptr, json(wrapped<EntityExpertise>("entities")), QStringLiteral("n=1"));
        row("webhooks", CALL(api.webhooks(), size), "GET", "/v1/webhooks", nullptr, json(sampleList<WebhookEndpoint>()),
            QStringLiteral("n=1"));
        row("createWebhook", CALL(api.createWebhook(u"https://h/x"_qs, u"s"_qs, {u"memory.created"_qs}), ok), "POST",
            "/v1/webhooks", R"({"url":"https://h/x","secret":"s","events":["memory.created"]})", json(sample<WebhookEndpoint>()),
            QStringLiteral("ok"));
        row("deleteWebhook: id is one segment", CALL(api.deleteWebhook(u"w/1"_qs), ok), "DELETE", "/v1/webhooks/w%2F1", nullptr,
            empty(), QStringLiteral("ok"));
        row("triggerWebhook keeps payload keys",
            CALL(api.triggerWebhook(u"MemoryCreated"_qs, {{u"source"_qs, u"macos-app"_qs}, {u"test_key"_qs, u"true"_qs}}), ok), "POST",
            "/v1/webhooks/trigger", R"({"event":"MemoryCreated","payload":{"source":"macos-app","test_key":"true"}})",
            HttpResponse::text("queued"), QStringLiteral("ok"));
        row("connections", CALL(api.connections(100, false), size), "GET", "/admin/connections?limit=100&active_only=false",
            nullptr, json(sampleList<McpConnection>()), QStringLiteral("n=1"));
        row("connectionActivity", CALL(api.connectionActivity(30), size), "GET", "/admin/connections/activity?limit=30", nullptr,
            json(sampleList<McpToolCallActivity>()), QStringLiteral("n=1"));
        row("getMcpInstructions empty", CALL(api.getMcpInstructions(), text), "GET", "/v1/mcp/instructions", nullptr,
            json(R"({"custom_instructions":""})"), QString());
        row("getMcpInstructions missing", CALL(api.getMcpInstructions(), text), "GET", "/v1/mcp/instructions", nullptr,
            json("{}"), undecodable());
        row("updateMcpInstructions", CALL(api.updateMcpInstructions(u"be brief"_qs), ok), "PUT", "/v1/mcp/instructions",
            R"({"custom_instructions":"be brief"})", empty(), QStringLiteral("ok"));
        row("mcpInstructions: transport encoded", CALL(api.mcpInstructions(u"remote&x=1"_qs, true), text), "GET",
            "/v1/mcp/instructions?transport=remote%26x%3D1&include_custom=true", nullptr, json(R"({"mcp_instructions":"text"})"),
            QStringLiteral("text"));
        row("routerIntent keeps keys", CALL(api.routerIntent(u"q"_qs), pairs), "POST", "/admin/router/intent", R"({"query":"q"})",
            json(R"({"intent_name":"recall","b":"x"})"), QStringLiteral("b=x,intent_name=recall"));
        row("routerIntent with a number value", CALL(api.routerIntent(u"q"_qs), pairs), "POST", "/admin/router/intent",
            R"({"query":"q"})", json(R"({"confidence":0.5})"), undecodable());

        // Conversation ingest and transcript import.
        row("ingestConversation", CALL(api.ingestConversation(u"u"_qs, u"a"_qs, u"s1"_qs), ok), "POST", "/v1/ingest/conversation",
            R"({"user_message":"u","assistant_response":"a","session_id":"s1","space":"session"})", HttpResponse::text("ok"),
            QStringLiteral("ok"));
        row("conversationQueueStats",
            CALL(api.conversationQueueStats(), [](const ConversationQueueStats &s) { return QStringLiteral("%1 %2").arg(s.pending).arg(s.llmBackend); }),
            "GET", "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3,"llm_backend":"none"})"), QStringLiteral("3 none"));
        row("conversationQueueStats without backend", CALL(api.conversationQueueStats(), ok), "GET",
            "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3})"), undecodable());
        row("conversationPendingCount needs no backend", CALL(api.conversationPendingCount(), number), "GET",
            "/v1/ingest/conversation/stats", nullptr, json(R"({"pending":3})"), QStringLiteral("3"));
        row("transcriptImportSettings",
            CALL(api.transcriptImportSettings(), [](const TranscriptImportSettings &s) { return s.availableSources.value(0).displayName; }),
            "GET", "/v1/settings/transcript-import", nullptr,
            json(R"({"enabled":true,"sources":["claude_code"],"include_dirs":[],"available_sources":[{"source_id":"claude_code","display_name":"Claude Code","default_roots":["~/.claude"]}]})"),
            QStringLiteral("Claude Code"));
        row("scanTranscripts of every source", CALL(api.scanTranscripts(std::nullopt, true), ok), "POST",
            "/v1/ingest/transcript/scan", R"({"dry_run":true})", json(sample<TranscriptScanReport>()), QStringLiteral("ok"));
        row("scanTranscripts of one source", CALL(api.scanTranscripts(u"claude_code"_qs, false), ok), "POST",
            "/v1/ingest/transcript/scan", R"({"source":"claude_code","dry_run":false})", json(sample<TranscriptScanReport>()),
            QStringLiteral("ok"));
        row("purgeTranscriptSource",
            CALL(api.purgeTranscriptSource(u"claude_code"_qs), [](const TranscriptPurgeResult &r) { return QString::number(r.deleted); }),
            "POST", "/v1/ingest/transcript/purge", R"({"source":"claude_code"})", json(R"({"source":"claude_code","deleted":4})"),
            QStringLiteral("4"));
        row("ingestConversationBatch",
            CALL(api.ingestConversationBatch(QList<IngestTurn>{{u"u"_qs, u"a"_qs}}, u"chatgpt_import"_qs),
                 [](const BatchIngestResult &r) {
                     return QStringLiteral("%1/%2/%3").arg(r.queued).arg(r.rejected).arg(r.duplicates ? QString::number(*r.duplicates) : QStringLiteral("none"));
                 }),
            "POST", "/v1/ingest/conversation/batch",
            R"({"turns":[{"user_message":"u","assistant_response":"a"}],"source":"chatgpt_import"})",
            json(R"({"queued":1,"rejected":0,"duplicates":null})"), QStringLiteral("1/0/none"));
        row("ingestConversationBatch of nothing", CALL(api.ingestConversationBatch(QList<IngestTurn>{}, u"x"_qs), ok), "POST",
            "/v1/ingest/conversation/batch", R"({"turns":[],"source":"x"})", json(R"({"queued":0,"rejected":0})"),
            QStringLiteral("ok"));
        row("ingestConversationBatch answer without rejected", CALL(api.ingestConversationBatch(QList<IngestTurn>{}, u"x"_qs), ok),
            "POST", "/v1/ingest/conversation/batch", R"({"turns":[],"source":"x"})", json(R"({"queued":0})"), undecodable());

        // Context.
        row("getContext null", CALL(api.getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json(R"({"context":null})"), QString());
        row("getContext text", CALL(api.getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json(R"({"context":"ctx","other":1})"), QStringLiteral("ctx"));
        row("getContext without context", CALL(api.getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
            json("{}"), QString());
        row("getContext with a number", CALL(api.getContext(u"hi"_qs), text), "POST", "/v1/context", R"({"input":"hi"})",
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

        HttpPeer peer;
        peer.setFallback([reply](const HttpRequest &) { return reply; });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        api.setAdminToken(QStringLiteral("admin-token"));

        const QString outcome = run(call(api));
        if (expected.endsWith(QLatin1Char('*')))
            QVERIFY2(outcome.startsWith(expected.chopped(1)), qPrintable(outcome));
        else
            QCOMPARE(outcome, expected);

        QCOMPARE(peer.requestCount(), 1);
        const HttpRequest request = peer.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer admin-token"));
        if (body.isNull()) {
            QVERIFY2(!request.hasHeader("Content-Type"), request.header("Content-Type").constData());
            QVERIFY(request.body.isEmpty());
        } else {
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QJsonParseError error;
            const QJsonDocument sent = QJsonDocument::fromJson(request.body, &error);
            QVERIFY2(error.error == QJsonParseError::NoError, request.body.constData());
            QCOMPARE(sent, QJsonDocument::fromJson(body));
        }
    }
};

QTEST_GUILESS_MAIN(ApiEndpointsTest)
#include "tst_apiendpoints.moc"
