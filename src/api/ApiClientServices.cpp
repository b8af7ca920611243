// Cloud sync, the project-file materializer, expertise, webhooks, MCP connections and
// instructions, and the intent router.
#include "api/ApiClient.h"
#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

QCoro::Task<ApiResult<SyncStatusResponse>> ApiClient::syncStatus()
{
    // This is a GET of the current sync state. syncNow below uses POST to run a cycle and gets its
    // report back.
    return fetch<SyncStatusResponse>(u"/v1/sync/status"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<SyncCycleReport>> ApiClient::syncNow()
{
    // The POST carries no body, and the answer decodes as the cycle's report.
    return fetch<SyncCycleReport>(u"/v1/sync/now"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<MaterializerSettings>> ApiClient::materializerSettings()
{
    return fetch<MaterializerSettings>(u"/v1/settings/materializer"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<MaterializerSettings>> ApiClient::setMaterializerSettings(bool enabled,
                                                                               QList<MaterializerTarget> targets)
{
    // Both fields are always sent. The caller passes the whole target list, not a change to it.
    // The answer decodes as MaterializerSettings.
    return fetch<MaterializerSettings>(u"/v1/settings/materializer"_s, QByteArrayLiteral("PUT"),
                                       QJsonObject{{u"enabled"_s, enabled}, {u"targets"_s, toJsonValue(targets)}});
}

QCoro::Task<ApiResult<MaterializeReport>> ApiClient::materializeNow(bool dryRun)
{
    // The dry_run field is always in the body, whether it is true or false.
    return fetch<MaterializeReport>(u"/v1/materialize"_s, QByteArrayLiteral("POST"), QJsonObject{{u"dry_run"_s, dryRun}});
}

QCoro::Task<ApiResult<QList<EntityExpertise>>> ApiClient::entityExpertise(qint64 minFacts, qint64 limit)
{
    // The query carries min_facts and then limit, and the list is read from the entities member of
    // the answer.
    co_return unwrap(co_await fetch<EntityExpertiseResponse>(EnginePath("/v1/entities/expertise"_L1)
                                                                 .queryInt("min_facts"_L1, minFacts)
                                                                 .queryInt("limit"_L1, limit)
                                                                 .result(),
                                                             QByteArrayLiteral("GET")),
                     &EntityExpertiseResponse::entities);
}

QCoro::Task<ApiResult<QList<WebhookEndpoint>>> ApiClient::webhooks()
{
    return fetch<QList<WebhookEndpoint>>(u"/v1/webhooks"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<WebhookEndpoint>> ApiClient::createWebhook(QString url, QString secret, QStringList events)
{
    // The url, secret and events fields all go in the body. The answer decodes as the new
    // WebhookEndpoint.
    return fetch<WebhookEndpoint>(
        u"/v1/webhooks"_s, QByteArrayLiteral("POST"),
        QJsonObject{{u"url"_s, url}, {u"secret"_s, secret}, {u"events"_s, QJsonArray::fromStringList(events)}});
}

QCoro::Task<ApiResult<void>> ApiClient::deleteWebhook(QString id)
{
    return perform(EnginePath("/v1/webhooks"_L1).segment(id).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<void>> ApiClient::triggerWebhook(QString event, QMap<QString, QString> payload)
{
    // The payload's keys are data and go out as held.
    return perform(u"/v1/webhooks/trigger"_s, QByteArrayLiteral("POST"), QJsonObject{{u"event"_s, event}, {u"payload"_s, toJsonValue(payload)}});
}

QCoro::Task<ApiResult<QList<McpConnection>>> ApiClient::connections(qint64 limit, bool activeOnly)
{
    // The active_only parameter is always sent, false included. This differs from page's
    // provenance, which is left out when false.
    return fetch<QList<McpConnection>>(
        EnginePath("/admin/connections"_L1).queryInt("limit"_L1, limit).queryBool("active_only"_L1, activeOnly).result(),
        QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<McpToolCallActivity>>> ApiClient::connectionActivity(qint64 limit)
{
    return fetch<QList<McpToolCallActivity>>(
        EnginePath("/admin/connections/activity"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QString>> ApiClient::getMcpInstructions()
{
    // The answer names this field customInstructions, while updateMcpInstructions sends
    // custom_instructions. Because the two spellings differ, renaming one does not rename the
    // other.
    return fetchMember<QString>(u"/v1/mcp/instructions"_s, QByteArrayLiteral("GET"), "customInstructions"_L1);
}

QCoro::Task<ApiResult<void>> ApiClient::updateMcpInstructions(QString customInstructions)
{
    return perform(u"/v1/mcp/instructions"_s, QByteArrayLiteral("PUT"), QJsonObject{{u"custom_instructions"_s, customInstructions}});
}

QCoro::Task<ApiResult<QString>> ApiClient::mcpInstructions(QString transport, bool includeCustom)
{
    // Both transport and include_custom are always in the query. The result is the answer's
    // mcpInstructions member, not customInstructions.
    return fetchMember<QString>(EnginePath("/v1/mcp/instructions"_L1)
                                    .query("transport"_L1, transport)
                                    .queryBool("include_custom"_L1, includeCustom)
                                    .result(),
                                QByteArrayLiteral("GET"), "mcpInstructions"_L1);
}

QCoro::Task<ApiResult<QMap<QString, QString>>> ApiClient::routerIntent(QString query)
{
    // The query travels in the POST body. The whole answer decodes as a map from string to string,
    // with no member picked out.
    return fetch<QMap<QString, QString>>(u"/admin/router/intent"_s, QByteArrayLiteral("POST"), QJsonObject{{u"query"_s, query}});
}

} // namespace olvane::api
