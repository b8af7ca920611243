// Profile, webhook, entity, tenant, gateway, fine-tuning and MCP records.

#include "RecordCases.h"

#include "model/EntityRecords.h"
#include "model/GatewayRecords.h"
#include "model/McpRecords.h"
#include "model/ProfileRecords.h"
#include "model/TenantRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace olvane::model;
using namespace olvane::model::testing;

namespace {

// Replaces every match in a copy of the text. A pattern that occurs more than once changes all of
// its matches, so the cases pick patterns that occur once, such as "\"t\"" in webhook, which only
// hits last_triggered_at.
QByteArray replaced(const QByteArray &json, const char *from, const char *to)
{
    QByteArray out = json;
    out.replace(from, to);
    return out;
}

// The cases put the faulty element second, so error paths start with [1] and show that the first
// element decoded.
QByteArray list(const QByteArray &a, const QByteArray &b) { return "[" + a + "," + b + "]"; }

// The traits mix a snake_case key with "Lang"; the round trip shows that trait keys come back
// exactly as written, not restyled.
const QByteArray profile =
    R"({"user_id":"u1","tenant_id":"t1","traits":{"tone_of_voice":"dry","Lang":"en"},"last_seen":"t","session_count":3})";
const QByteArray trait =
    R"({"id":"r1","key":"tone","value":"dry","confidence":0.75,"source":"explicit","created_at":"t"})";
const QByteArray webhook =
    R"({"id":"w1","url":"https://example.org/hook","events":["memory.created"],"last_triggered_at":"t"})";
const QByteArray entity = R"({"id":"e1","name":"Dana","entity_type":"person","created_at":"t"})";
const QByteArray relation =
    R"({"id":"r1","from_entity":"e1","to_entity":"e2","relation_type":"knows","weight":0.5,"created_at":"t","source_memory":"m1"})";
const QByteArray expertise =
    R"({"entities":[{"entity":"Dana","entity_type":"person","facts":3,"contributors":[{"author_user_id":"u1","facts":2},{"facts":1}]}]})";
const QByteArray tenant =
    R"({"id":"t1","slug":"acme","name":"Acme","plan":"team","is_active":true,"created_at":"t"})";
// user_id and last_used_at are the fields the optional-field cases set to null or remove.
const QByteArray key =
    R"({"id":"k1","name":"ci","prefix":"olv_ab","role":"read_only","user_id":"u1","created_at":"t","last_used_at":"t2","is_active":true})";
const QByteArray member =
    R"({"id":"mb1","user_id":"u1","role":"member","api_key_role":"read_write","created_at":"t","active_keys":2})";
// Two raw literals joined by the compiler into one JSON object.
const QByteArray turn =
    R"({"turn_id":"x1","tenant_id":"t1","user_message":"hi","assistant_response":"hello","model":"m",)"
    R"("rating":-1,"correction":"better","estimated_cost_usd":0.002,"created_at":"t"})";
const QByteArray usage =
    R"({"window_days":7,"calls":10,"errors":1,"prompt_tokens":100,"completion_tokens":50,"total_tokens":150,)"
    R"("avg_latency_ms":12,"by_model":[{"model":"m","calls":10,"total_tokens":150,"avg_latency_ms":12}]})";
const QByteArray connection =
    R"({"id":"c1","client_name":"cursor","client_version":"1.2","connected_at":"t","last_ping_at":"t2","total_tool_calls":5})";
const QByteArray activity =
    R"({"id":"a1","client_name":"cursor","tool_name":"recall","called_at":"t","latency_ms":40,"success":true})";
// Nested client, deterministic and by_surface objects, so error paths show dotted names such as
// deterministic.by_surface.
const QByteArray toolUsage =
    R"({"window_days":7,"clients":[{"client_name":"cursor","transport":"stdio","variant":"v","sessions":4,)"
    R"("sessions_with_recall":2,"recall_rate":0.5,"sessions_with_write":1,"write_rate":0.25,)"
    R"("model_initiated_calls":9,"harness_initiated_calls":3}],)"
    R"("deterministic":{"injected":5,"skipped":1,"failed":0,"by_surface":{"session_start":4,"pre_tool":1}},)"
    R"("unattributed_http_sessions":2})";

} // namespace

class TestAdminRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a record from the map in decoding, gives the input JSON and gives the
    // expected outcome.
    void decoding_data()
    {
        addCaseColumns();
        // "=" means the re-encoded text must parse to the same QJsonDocument as the input, so key
        // order and spacing do not matter.
        QTest::newRow("profile, trait keys kept") << "UserProfiles" << "[" + profile + "]" << "=";
        QTest::newRow("profile empty traits") << "UserProfiles" << "[" + replaced(profile, R"({"tone_of_voice":"dry","Lang":"en"})", "{}") + "]" << "=";
        // A null traits value is an error, while an empty object round-trips.
        QTest::newRow("profile traits null")
            << "UserProfiles" << "[" + replaced(profile, R"({"tone_of_voice":"dry","Lang":"en"})", "null") + "]"
            << "error: [0].traits: expected an object, found null";
        // "\"dry\"" occurs only as a trait value, and the error path names that trait key.
        QTest::newRow("profile trait value a number")
            << "UserProfiles" << "[" + replaced(profile, "\"dry\"", "3") + "]" << "error: [0].traits.tone_of_voice: expected a string";
        QTest::newRow("trait") << "UserTraits" << "[" + trait + "]" << "=";
        // An integer 1 is accepted for the confidence number, and it compares equal to the input
        // after re-encoding.
        QTest::newRow("trait confidence 1") << "UserTraits" << "[" + replaced(trait, "0.75", "1") + "]" << "=";
        QTest::newRow("trait confidence high")
            << "UserTraits" << list(trait, replaced(trait, "0.75", "\"high\"")) << "error: [1].confidence: expected a number";
        QTest::newRow("webhook") << "WebhookEndpoints" << "[" + webhook + "]" << "=";
        // A null optional field is decoded as absent and left out when encoding, so the expected
        // JSON lacks the key.
        QTest::newRow("webhook never fired")
            << "WebhookEndpoints" << "[" + replaced(webhook, "\"t\"", "null") + "]"
            << QString::fromUtf8("[" + replaced(webhook, ",\"last_triggered_at\":\"t\"", "") + "]");
        // An unrecognised event string is kept in its place in the list, not filtered out.
        QTest::newRow("webhook unknown event kept")
            << "WebhookEndpoints" << "[" + replaced(webhook, "[\"memory.created\"]", "[\"memory.exploded\",\"memory.created\"]") + "]" << "=";
        QTest::newRow("webhook without events")
            << "WebhookEndpoints" << "[" + replaced(webhook, "\"events\":[\"memory.created\"],", "") + "]" << "error: [0].events: missing key";

        // The extra "rank" key is ignored when decoding and absent after encoding, so both
        // elements come back as the plain entity.
        QTest::newRow("entities") << "Entities" << list(entity, replaced(entity, "{\"id\"", "{\"rank\":3,\"id\"")) << QString::fromUtf8(list(entity, entity));
        QTest::newRow("entity without type")
            << "Entities" << list(entity, replaced(entity, "\"entity_type\":\"person\",", "")) << "error: [1].entity_type: missing key";
        const QByteArray graph = "{\"entities\":[" + entity + "],\"relations\":[" + relation + "]}";
        QTest::newRow("graph") << "EntityGraph" << graph << "=";
        QTest::newRow("graph empty") << "EntityGraph" << QByteArray(R"({"entities":[],"relations":[]})") << "=";
        // No index in the path, because the error is in the top-level object.
        QTest::newRow("graph without relations") << "EntityGraph" << QByteArray(R"({"entities":[]})") << "error: relations: missing key";
        // An integer weight and a missing source_memory both round-trip.
        QTest::newRow("relation weight 1 and no source")
            << "EntityGraph" << replaced(replaced(graph, "0.5", "1"), ",\"source_memory\":\"m1\"", "") << "=";
        QTest::newRow("expertise") << "EntityExpertiseResponse" << expertise << "=";
        // The closing brace anchors the match to the contributor's "facts":2; the entity-level
        // "facts":3 is followed by a comma. The path shows both array indices.
        QTest::newRow("expertise facts 2.5")
            << "EntityExpertiseResponse" << replaced(expertise, "\"facts\":2}", "\"facts\":2.5}")
            << "error: entities[0].contributors[0].facts: expected an integer, found a fraction";

        QTest::newRow("tenant") << "Tenants" << "[" + tenant + "]" << "=";
        // 1 is not taken as a boolean.
        QTest::newRow("tenant active 1")
            << "Tenants" << "[" + replaced(tenant, "true", "1") + "]" << "error: [0].is_active: expected a boolean";
        // 1500.0 has no fractional part, so it is accepted as an integer and encoded back as 1500.
        QTest::newRow("usage 1500.0")
            << "TenantUsage" << QByteArray(R"({"n_memories":1,"n_entities":2,"n_events":3,"storage_bytes":1500.0})")
            << R"({"n_memories":1,"n_entities":2,"n_events":3,"storage_bytes":1500})";
        QTest::newRow("usage 1500.5")
            << "TenantUsage" << QByteArray(R"({"n_memories":1,"n_entities":2,"n_events":3,"storage_bytes":1500.5})")
            << "error: storage_bytes: expected an integer, found a fraction";
        QTest::newRow("key") << "ApiKeys" << "[" + key + "]" << "=";
        // A null user_id and a missing last_used_at both come back with those keys left out.
        QTest::newRow("key of the tenant, never used")
            << "ApiKeys" << "[" + replaced(replaced(key, "\"u1\"", "null"), ",\"last_used_at\":\"t2\"", "") + "]"
            << QString::fromUtf8("[" + replaced(replaced(key, "\"user_id\":\"u1\",", ""), ",\"last_used_at\":\"t2\"", "") + "]");
        QTest::newRow("created key") << "CreatedApiKey" << "{\"key\":\"olv_secret\",\"metadata\":" + key + "}" << "=";
        // An error inside the nested key record keeps the "metadata." prefix in its path.
        QTest::newRow("created key, metadata without prefix")
            << "CreatedApiKey" << "{\"key\":\"olv_secret\",\"metadata\":" + replaced(key, "\"prefix\":\"olv_ab\",", "") + "}"
            << "error: metadata.prefix: missing key";
        QTest::newRow("members") << "TenantMembersResponse" << "{\"members\":[" + member + "]}" << "=";
        QTest::newRow("members empty") << "TenantMembersResponse" << QByteArray(R"({"members":[]})") << "=";
        // An empty object fails on the member list rather than giving an empty list.
        QTest::newRow("members missing") << "TenantMembersResponse" << QByteArray("{}") << "error: members: missing key";
        QTest::newRow("removed false")
            << "RemovedMemberResponse" << QByteArray(R"({"removed":false,"user_id":"u1","active_keys_still_valid":2})") << "=";
        QTest::newRow("key log")
            << "ApiKeyLogs" << QByteArray(R"([{"id":"l1","endpoint":"/v1/search","method":"GET","ip_hash":"ab","timestamp":"t"}])") << "=";

        QTest::newRow("turn") << "ProxyTurns" << "[" + turn + "]" << "=";
        // "-1" occurs only as the rating. A null rating and a null correction are both dropped on
        // encode.
        QTest::newRow("turn unrated")
            << "ProxyTurns" << "[" + replaced(replaced(turn, "-1", "null"), "\"better\"", "null") + "]"
            << QString::fromUtf8("[" + replaced(turn, "\"rating\":-1,\"correction\":\"better\",", "") + "]");
        // An integer 0 is accepted for the cost and round-trips.
        QTest::newRow("turn cost 0") << "ProxyTurns" << "[" + replaced(turn, "0.002", "0") + "]" << "=";
        QTest::newRow("turn without tenant")
            << "ProxyTurns" << list(turn, replaced(turn, "\"tenant_id\":\"t1\",", "")) << "error: [1].tenant_id: missing key";
        // created_at is required, so null is an error here, not a dropped field.
        QTest::newRow("turn created_at null")
            << "ProxyTurns" << "[" + replaced(turn, "\"created_at\":\"t\"", "\"created_at\":null") + "]"
            << "error: [0].created_at: expected a string, found null";
        // decoderFor defaults to snake-case keys, so a camelCase key counts as missing and the
        // error names its snake-case form.
        QTest::newRow("turn keys in camel case")
            << "ProxyTurns" << "[" + replaced(turn, "\"turn_id\"", "\"turnId\"") + "]" << "error: [0].turn_id: missing key";
        QTest::newRow("usage summary") << "ProxyUsageSummary" << usage << "=";
        // The trailing ",\"by" makes the match hit the top-level avg_latency_ms, not the one
        // inside by_model.
        QTest::newRow("usage latency 12.5")
            << "ProxyUsageSummary" << replaced(usage, "\"avg_latency_ms\":12,\"by", "\"avg_latency_ms\":12.5,\"by")
            << "error: avg_latency_ms: expected an integer, found a fraction";
        QTest::newRow("usage without by_model")
            << "ProxyUsageSummary" << replaced(usage, R"(,"by_model":[{"model":"m","calls":10,"total_tokens":150,"avg_latency_ms":12}])", "")
            << "error: by_model: missing key";
        QTest::newRow("stats") << "FinetuneStats" << QByteArray(R"({"turns_with_feedback":3})") << "=";
        // Only the "suggestions" member is decoded, so the expected text is the bare array that
        // encodeJson writes for the list.
        QTest::newRow("suggestions")
            << "Suggestions" << QByteArray(R"({"suggestions":[{"memory_type":"fact","positive_rate":1,"negative_rate":0,"sample_size":4,"suggested_importance_delta":-0.1}]})")
            << R"([{"memory_type":"fact","positive_rate":1,"negative_rate":0,"sample_size":4,"suggested_importance_delta":-0.1}])";
        // The object has only "applied", so looking up "biases" fails.
        QTest::newRow("biases without key") << "Biases" << QByteArray(R"({"applied":[]})") << "error: biases: missing key";

        QTest::newRow("connection") << "McpConnections" << "[" + connection + "]" << "=";
        // Unlike ProxyTurns, McpConnection accepts the camelCase key and writes it back in snake
        // case.
        QTest::newRow("connection camel keys")
            << "McpConnections" << "[" + replaced(connection, "\"client_name\"", "\"clientName\"") + "]" << QString::fromUtf8("[" + connection + "]");
        QTest::newRow("connection without version")
            << "McpConnections" << "[" + replaced(connection, "\"1.2\"", "null") + "]"
            << QString::fromUtf8("[" + replaced(connection, "\"client_version\":\"1.2\",", "") + "]");
        QTest::newRow("connection without last ping")
            << "McpConnections" << list(connection, replaced(connection, "\"last_ping_at\":\"t2\",", "")) << "error: [1].last_ping_at: missing key";
        QTest::newRow("activity") << "McpActivity" << "[" + activity + "]" << "=";
        // A null latency is dropped on encode.
        QTest::newRow("activity latency null")
            << "McpActivity" << "[" + replaced(activity, "40", "null") + "]" << QString::fromUtf8("[" + replaced(activity, "\"latency_ms\":40,", "") + "]");
        QTest::newRow("activity without success")
            << "McpActivity" << "[" + replaced(activity, ",\"success\":true", "") + "]" << "error: [0].success: missing key";
        QTest::newRow("activity empty") << "McpActivity" << QByteArray("[]") << "=";
        QTest::newRow("tool usage") << "McpToolUsageReport" << toolUsage << "=";
        // An empty by_surface object is valid, while a missing one is an error.
        QTest::newRow("tool usage empty surfaces")
            << "McpToolUsageReport" << replaced(toolUsage, R"({"session_start":4,"pre_tool":1})", "{}") << "=";
        QTest::newRow("tool usage without surfaces")
            << "McpToolUsageReport" << replaced(toolUsage, R"(,"by_surface":{"session_start":4,"pre_tool":1})", "")
            << "error: deterministic.by_surface: missing key";
        // configStatus is plain text and round-trips as given.
        QTest::newRow("setup status")
            << "McpSetupClientStatus" << QByteArray(R"({"app_id":"cursor","name":"Cursor","detected":true,"already_configured":true,"config_path":"/p","config_status":"configuredwrongpath"})")
            << "=";
    }
    // The map sends each record name to a function that returns either the re-encoded JSON or
    // "error: " plus the error description. checkCase compares that against the row.
    void decoding()
    {
        checkCase({
            {QStringLiteral("UserProfiles"), decoderFor<QList<UserProfile>>()},
            {QStringLiteral("UserTraits"), decoderFor<QList<UserTrait>>()},
            {QStringLiteral("WebhookEndpoints"), decoderFor<QList<WebhookEndpoint>>()},
            {QStringLiteral("Entities"), decoderFor<QList<Entity>>()},
            {QStringLiteral("EntityGraph"), decoderFor<EntityGraph>()},
            {QStringLiteral("EntityExpertiseResponse"), decoderFor<EntityExpertiseResponse>()},
            {QStringLiteral("Tenants"), decoderFor<QList<Tenant>>()},
            {QStringLiteral("TenantUsage"), decoderFor<TenantUsage>()},
            {QStringLiteral("ApiKeys"), decoderFor<QList<ApiKeyMetadata>>()},
            {QStringLiteral("CreatedApiKey"), decoderFor<CreatedApiKey>()},
            {QStringLiteral("TenantMembersResponse"), decoderFor<TenantMembersResponse>()},
            {QStringLiteral("RemovedMemberResponse"), decoderFor<RemovedMemberResponse>()},
            {QStringLiteral("ApiKeyLogs"), decoderFor<QList<ApiKeyLogEntry>>()},
            {QStringLiteral("ProxyTurns"), decoderFor<QList<ProxyTurnRecord>>()},
            {QStringLiteral("ProxyUsageSummary"), decoderFor<ProxyUsageSummary>()},
            {QStringLiteral("FinetuneStats"), decoderFor<FinetuneStats>()},
            {QStringLiteral("Suggestions"),
             [](const QByteArray &json) {
                 // decodeJsonMember decodes the value of the named member from the top-level
                 // object.
                 const auto list = decodeJsonMember<QList<FinetuneWeightSuggestion>>(json, QLatin1String("suggestions"));
                 return list ? QString::fromUtf8(encodeJson(*list)) : QLatin1String("error: ") + list.error().description();
             }},
            {QStringLiteral("Biases"),
             [](const QByteArray &json) {
                 const auto list = decodeJsonMember<QList<FinetuneWeightBias>>(json, QLatin1String("biases"));
                 return list ? QString::fromUtf8(encodeJson(*list)) : QLatin1String("error: ") + list.error().description();
             }},
            {QStringLiteral("McpConnections"), decoderFor<QList<McpConnection>>()},
            {QStringLiteral("McpActivity"), decoderFor<QList<McpToolCallActivity>>()},
            {QStringLiteral("McpToolUsageReport"), decoderFor<McpToolUsageReport>()},
            {QStringLiteral("McpSetupClientStatus"), decoderFor<McpSetupClientStatus>()},
        });
    }

    // Two profiles whose traits differ only in key order must compare equal and hash equal.
    void profileEqualityIgnoresTraitOrder()
    {
        const auto a = decodeJson<UserProfile>(profile);
        const auto b = decodeJson<UserProfile>(replaced(profile, R"({"tone_of_voice":"dry","Lang":"en"})", R"({"Lang":"en","tone_of_voice":"dry"})"));
        QVERIFY(a && b);
        QCOMPARE(*a, *b);
        // Any seed works, as long as both hashes use the same one.
        QCOMPARE(qHash(*a, 5), qHash(*b, 5));
        // A profile's id is its user_id.
        QCOMPARE(a->id(), QStringLiteral("u1"));
        QVERIFY(a->traits.contains(QStringLiteral("tone_of_voice")));
    }

    void webhookEventTypes()
    {
        QCOMPARE(allWebhookEventTypes().size(), 7);
        QCOMPARE(allWebhookEventTypes().last(), WebhookEventType::lifecycleApplied);
        QCOMPARE(webhookEventTypeFromSubscription(QStringLiteral("memory.created")), std::optional(WebhookEventType::memoryCreated));
        // Subscription lookup is exact: camelCase, different letter case, a leading space or an
        // empty string all give nullopt.
        for (const char *other : {"memoryCreated", "Memory.Created", " memory.created", ""})
            QCOMPARE(webhookEventTypeFromSubscription(QString::fromLatin1(other)), std::nullopt);
        // The raw value is the camelCase name, and the dotted subscription form is rejected here.
        QCOMPARE(webhookEventTypeFromRawValue(QStringLiteral("profileUpdated")), std::optional(WebhookEventType::profileUpdated));
        QCOMPARE(webhookEventTypeFromRawValue(QStringLiteral("profile.updated")), std::nullopt);
        QCOMPARE(subscription(WebhookEventType::memoryMerged), QStringLiteral("memory.merged"));
        QCOMPARE(triggerEvent(WebhookEventType::memoryForgotten), QStringLiteral("MemoryForgotten"));
        // An event type hashes like its raw name string under the same seed.
        QCOMPARE(qHash(WebhookEventType::memoryExpired, 1), qHash(QStringLiteral("memoryExpired"), 1));
    }

    void identities()
    {
        EntityContributor none;
        EntityContributor named;
        named.authorUserId = QStringLiteral("__none__");
        // A contributor without authorUserId gets the id "__none__", so one whose author is
        // literally that string shares its id.
        QCOMPARE(none.id(), QStringLiteral("__none__"));
        QCOMPARE(named.id(), none.id());

        McpClientUsage left;
        left.clientName = QStringLiteral("a|b");
        left.transport = QStringLiteral("c");
        left.variant = QStringLiteral("d");
        McpClientUsage right;
        right.clientName = QStringLiteral("a");
        right.transport = QStringLiteral("b|c");
        right.variant = QStringLiteral("d");
        // id joins the fields with "|" without escaping, so "a|b" + "c" and "a" + "b|c" both give
        // "a|b|c|d".
        QCOMPARE(left.id(), QStringLiteral("a|b|c|d"));
        QCOMPARE(right.id(), left.id());
    }

    void equalityOverAllFields()
    {
        Relation a = *decodeJson<Relation>(relation);
        Relation b = a;
        b.weight = 0.25;
        QVERIFY(a != b);
        a.weight = 0.0;
        b.weight = -0.0;
        // 0.0 and -0.0 must compare equal and give equal hashes.
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 0), qHash(b, 0));

        const Tenant t = *decodeJson<Tenant>(tenant);
        Tenant renamed = t;
        renamed.name = QStringLiteral("Acme Inc");
        QVERIFY(t != renamed);

        const auto turns = decodeJson<ProxyTurnRecord>(turn);
        ProxyTurnRecord rated = *turns;
        rated.rating = 1;
        QVERIFY(rated != *turns);
        // Changing the rating breaks equality but not identity, since id stays the same.
        QCOMPARE(rated.id(), turns->id());

        McpConnection c = *decodeJson<McpConnection>(connection);
        McpConnection d = c;
        d.lastPingAt = QStringLiteral("t3");
        QVERIFY(c != d);
    }

    void setupStatusKeepsItsAggregateForm()
    {
        // Designated initializers only compile while the type is an aggregate, so this line also
        // checks its form.
        const McpSetupClientStatus status{.appId = QStringLiteral("cursor"), .name = QStringLiteral("Cursor"),
                                          .detected = true, .alreadyConfigured = false,
                                          .configPath = QStringLiteral("/p"), .configStatus = QStringLiteral("configuredwrongpath")};
        const QJsonObject json = QJsonDocument::fromJson(encodeJson(status)).object();
        // A false boolean is written out, not left out like a null optional.
        QCOMPARE(json.value(QLatin1String("already_configured")), QJsonValue(false));
        QCOMPARE(json.value(QLatin1String("app_id")).toString(), QStringLiteral("cursor"));
        // Encoding then decoding gives back an equal value.
        QCOMPARE(*decodeJson<McpSetupClientStatus>(encodeJson(status)), status);
    }
};

QTEST_GUILESS_MAIN(TestAdminRecords)
#include "tst_adminrecords.moc"
