// Cloud sync, the project-file materializer, expertise, webhooks, MCP connections and
// instructions, and the intent router.
#include "api/ServicesApi.h"

#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

QCoro::Task<ApiResult<SyncStatusResponse>> ServicesApi::syncStatus() const
{
    // Each call hands its path, method and optional JSON body to fetch, perform or fetchMember,
    // which decode the answer as the type named.
    return fetch<SyncStatusResponse>(u"/v1/sync/status"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<SyncCycleReport>> ServicesApi::syncNow() const
{
    // A POST with no body; the answer is read as a sync report.
    return fetch<SyncCycleReport>(u"/v1/sync/now"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<MaterializerSettings>> ServicesApi::materializerSettings() const
{
    return fetch<MaterializerSettings>(u"/v1/settings/materializer"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<MaterializerSettings>> ServicesApi::setMaterializerSettings(bool enabled,
                                                                               QList<MaterializerTarget> targets) const
{
    // Sends the flag and the whole target list together; the answer is read back as the settings.
    return fetch<MaterializerSettings>(u"/v1/settings/materializer"_s, QByteArrayLiteral("PUT"),
                                       QJsonObject{{u"enabled"_s, enabled}, {u"targets"_s, toJsonValue(targets)}});
}

QCoro::Task<ApiResult<MaterializeReport>> ServicesApi::materializeNow(bool dryRun) const
{
    // dry_run is always present in the body, false included.
    return fetch<MaterializeReport>(u"/v1/materialize"_s, QByteArrayLiteral("POST"), QJsonObject{{u"dry_run"_s, dryRun}});
}

QCoro::Task<ApiResult<QList<EntityExpertise>>> ServicesApi::entityExpertise(qint64 minFacts, qint64 limit) const
{
    // The query values are added by EnginePath. The answer is decoded as the response object, and
    // unwrapped hands on only its entities list.
    return unwrapped(fetch<EntityExpertiseResponse>(EnginePath("/v1/entities/expertise"_L1)
                                                                 .queryInt("min_facts"_L1, minFacts)
                                                                 .queryInt("limit"_L1, limit)
                                                                 .result(),
                                                             QByteArrayLiteral("GET")),
                     &EntityExpertiseResponse::entities);
}

QCoro::Task<ApiResult<QList<WebhookEndpoint>>> ServicesApi::webhooks() const
{
    return fetch<QList<WebhookEndpoint>>(u"/v1/webhooks"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<WebhookEndpoint>> ServicesApi::createWebhook(QString url, QString secret, QStringList events) const
{
    // The secret goes in the body together with the URL, and the events go as an array of strings.
    return fetch<WebhookEndpoint>(
        u"/v1/webhooks"_s, QByteArrayLiteral("POST"),
        QJsonObject{{u"url"_s, url}, {u"secret"_s, secret}, {u"events"_s, QJsonArray::fromStringList(events)}});
}

QCoro::Task<ApiResult<void>> ServicesApi::deleteWebhook(QString id) const
{
    // The id is added as a path segment through EnginePath rather than pasted into the text.
    return perform(EnginePath("/v1/webhooks"_L1).segment(id).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<void>> ServicesApi::triggerWebhook(QString event, QMap<QString, QString> payload) const
{
    // The payload's keys are data and go out as held.
    return perform(u"/v1/webhooks/trigger"_s, QByteArrayLiteral("POST"), QJsonObject{{u"event"_s, event}, {u"payload"_s, toJsonValue(payload)}});
}

QCoro::Task<ApiResult<QList<McpConnection>>> ServicesApi::connections(qint64 limit, bool activeOnly) const
{
    // Both query values are always sent, whatever their values.
    return fetch<QList<McpConnection>>(
        EnginePath("/admin/connections"_L1).queryInt("limit"_L1, limit).queryBool("active_only"_L1, activeOnly).result(),
        QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<McpToolCallActivity>>> ServicesApi::connectionActivity(qint64 limit) const
{
    return fetch<QList<McpToolCallActivity>>(
        EnginePath("/admin/connections/activity"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QString>> ServicesApi::getMcpInstructions() const
{
    // Reads only the customInstructions member of the answer's top-level object.
    return fetchMember<QString>(u"/v1/mcp/instructions"_s, QByteArrayLiteral("GET"), "customInstructions"_L1);
}

QCoro::Task<ApiResult<void>> ServicesApi::updateMcpInstructions(QString customInstructions) const
{
    // Written under the key custom_instructions, while the read above uses customInstructions; the
    // answer is not decoded.
    return perform(u"/v1/mcp/instructions"_s, QByteArrayLiteral("PUT"), QJsonObject{{u"custom_instructions"_s, customInstructions}});
}

QCoro::Task<ApiResult<QString>> ServicesApi::mcpInstructions(QString transport, bool includeCustom) const
{
    // The same path read with a transport and a flag, keeping only the mcpInstructions member.
    return fetchMember<QString>(EnginePath("/v1/mcp/instructions"_L1)
                                    .query("transport"_L1, transport)
                                    .queryBool("include_custom"_L1, includeCustom)
                                    .result(),
                                QByteArrayLiteral("GET"), "mcpInstructions"_L1);
}

QCoro::Task<ApiResult<QMap<QString, QString>>> ServicesApi::routerIntent(QString query) const
{
    // The answer is decoded as a map of strings to strings.
    return fetch<QMap<QString, QString>>(u"/admin/router/intent"_s, QByteArrayLiteral("POST"), QJsonObject{{u"query"_s, query}});
}

} // namespace olvane::api
