// Library pages and proposals, memory blocks, entities, MCP tool usage, profiles.
#include "api/ApiClient.h"
#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

// Only the pages member of listPages's answer is kept. A caller that needs the rest of
// PageListResponse calls listPages instead.
QCoro::Task<ApiResult<QList<Page>>> ApiClient::pages()
{
    co_return unwrap(co_await listPages(), &PageListResponse::pages);
}

QCoro::Task<ApiResult<PageListResponse>> ApiClient::listPages()
{
    return fetch<PageListResponse>(u"/v1/pages"_s, QByteArrayLiteral("GET"));
}

// This is a POST with no body. The engine's report of the sync comes back decoded as
// PageSyncResponse.
QCoro::Task<ApiResult<PageSyncResponse>> ApiClient::syncPages()
{
    return fetch<PageSyncResponse>(u"/v1/pages/sync"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<PageDetail>> ApiClient::page(QString id, bool provenance)
{
    EnginePath path("/v1/pages"_L1);
    path.segment(id);
    // The provenance parameter is added only when it is asked for. When provenance is false the
    // parameter is left out rather than sent as false, so page("p1", false) asks for the page path
    // alone, with no query.
    if (provenance)
        path.queryBool("provenance"_L1, true);
    return fetch<PageDetail>(path.result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<PageProposal>>> ApiClient::pageProposals(QString status)
{
    // The status filter is always put in the query, even when it is empty. The list is read from
    // the proposals member of the answer.
    co_return unwrap(co_await fetch<PageProposalListResponse>(
                         EnginePath("/v1/pages/proposals"_L1).query("status"_L1, status).result(), QByteArrayLiteral("GET")),
                     &PageProposalListResponse::proposals);
}

QCoro::Task<ApiResult<void>> ApiClient::approvePageProposal(QString id, std::optional<QString> content)
{
    // The body starts as an empty object, and content is the only field it can take, added through
    // insertPresent.
    QJsonObject body;
    insertPresent(body, u"content"_s, content);
    return performProposalAction(EnginePath("/v1/pages/proposals"_L1).segment(id).literal("/approve"_L1).result(), body);
}

QCoro::Task<ApiResult<void>> ApiClient::rejectPageProposal(QString id)
{
    // Rejecting posts no body at all, while approving always posts a JSON object.
    return performProposalAction(EnginePath("/v1/pages/proposals"_L1).segment(id).literal("/reject"_L1).result(),
                                 std::nullopt);
}

// Approve and reject both go through here. Both only need to know whether the engine accepted the
// action, so the result carries no value.
QCoro::Task<ApiResult<void>> ApiClient::performProposalAction(ApiResult<QString> path, std::optional<QJsonValue> body)
{
    const ApiResult<QByteArray> reply = co_await send(std::move(path), QByteArrayLiteral("POST"), std::move(body));
    if (!reply)
        co_return reply.error();
    // An engine that answers 204 with no body has still done it.
    if (reply->trimmed().isEmpty())
        co_return success();
    // An answer with text in it must decode as PageProposalActionResponse. The decoded value is
    // then dropped, so it serves only as a check. A body that does not decode fails the action
    // even though the engine has answered.
    const ApiResult<PageProposalActionResponse> decoded = decodeReply<PageProposalActionResponse>(reply);
    if (!decoded)
        co_return decoded.error();
    co_return success();
}

QCoro::Task<ApiResult<QList<MemoryBlock>>> ApiClient::memoryBlocks()
{
    return fetch<QList<MemoryBlock>>(u"/v1/blocks"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<MemoryBlock>> ApiClient::upsertMemoryBlock(QString name, QString content,
                                                                 std::optional<QString> kind, std::optional<bool> enabled)
{
    // The body always carries content. The kind and enabled fields go in through insertPresent.
    // The block is addressed by its name as a path segment and sent with PUT, and the answer
    // decodes as the stored block.
    QJsonObject body{{u"content"_s, content}};
    insertPresent(body, u"kind"_s, kind);
    insertPresent(body, u"enabled"_s, enabled);
    return fetch<MemoryBlock>(EnginePath("/v1/blocks"_L1).segment(name).result(), QByteArrayLiteral("PUT"), body);
}

QCoro::Task<ApiResult<qint64>> ApiClient::seedMemoryBlocks()
{
    // The result is the created member of the answer.
    return fetchMember<qint64>(u"/v1/blocks/seed"_s, QByteArrayLiteral("POST"), "created"_L1);
}

QCoro::Task<ApiResult<QList<AuditCommit>>> ApiClient::memoryBlockHistory(QString name)
{
    return fetch<QList<AuditCommit>>(EnginePath("/v1/blocks"_L1).segment(name).literal("/history"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> ApiClient::deleteMemoryBlock(QString name)
{
    return perform(EnginePath("/v1/blocks"_L1).segment(name).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<McpToolUsageReport>> ApiClient::mcpToolUsage(qint64 windowDays)
{
    // The window_days parameter is always in the query, whatever windowDays holds.
    return fetch<McpToolUsageReport>(
        EnginePath("/v1/metrics/mcp/tool-usage"_L1).queryInt("window_days"_L1, windowDays).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<Entity>>> ApiClient::entities(qint64 limit)
{
    return fetch<QList<Entity>>(EnginePath("/v1/entities"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<UserProfile>>> ApiClient::profiles(qint64 limit)
{
    return fetch<QList<UserProfile>>(EnginePath("/v1/profiles"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<UserProfile>> ApiClient::profile(QString userId)
{
    return fetch<UserProfile>(EnginePath("/v1/profile"_L1).segment(userId).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<UserTrait>>> ApiClient::traits(QString userId)
{
    return fetch<QList<UserTrait>>(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> ApiClient::saveTrait(QString userId, QString key, QString value, double confidence,
                                                  QString source)
{
    // All four fields are always sent, and confidence goes out as a JSON number.
    return perform(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).result(), QByteArrayLiteral("POST"),
                   QJsonObject{{u"key"_s, key}, {u"value"_s, value}, {u"confidence"_s, confidence}, {u"source"_s, source}});
}

QCoro::Task<ApiResult<void>> ApiClient::deleteTrait(QString userId, QString key)
{
    // Here the trait key is a path segment of its own after /traits, whereas saveTrait sends the
    // key inside the body.
    return perform(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).segment(key).result(), QByteArrayLiteral("DELETE"));
}

} // namespace olvane::api
