// Library pages and proposals, memory blocks, entities, MCP tool usage, profiles.
#include "api/LibraryApi.h"

#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

namespace {

// Turns the raw reply of a proposal action into success or failure. A transport or HTTP error
// passes through as it is. A non-empty body must decode as a PageProposalActionResponse, but its
// fields are never read.
QCoro::Task<ApiResult<void>> proposalActionDone(QCoro::Task<ApiResult<QByteArray>> action)
{
    // The action task is moved in and consumed here, so each action is awaited exactly once.
    const ApiResult<QByteArray> reply = co_await std::move(action);
    if (!reply)
        co_return reply.error();
    // An engine that answers 204 with no body has still done it.
    if (reply->trimmed().isEmpty())
        co_return success();
    // Decoding only checks that the body has the expected shape. A body of another shape fails the
    // action even though the engine answered.
    const ApiResult<PageProposalActionResponse> decoded = decodeReply<PageProposalActionResponse>(reply);
    if (!decoded)
        co_return decoded.error();
    co_return success();
}

} // namespace

// The same request as listPages(), keeping only the pages member of its reply.
QCoro::Task<ApiResult<QList<Page>>> LibraryApi::pages() const
{
    return unwrapped(listPages(), &PageListResponse::pages);
}

QCoro::Task<ApiResult<PageListResponse>> LibraryApi::listPages() const
{
    // Read-only listing.
    return fetch<PageListResponse>(u"/v1/pages"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<PageSyncResponse>> LibraryApi::syncPages() const
{
    // The sync is triggered by an empty POST; its result is decoded as a PageSyncResponse.
    return fetch<PageSyncResponse>(u"/v1/pages/sync"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<PageDetail>> LibraryApi::page(QString path, bool provenance) const
{
    // A page is addressed by its path, whose slashes are the engine's own route steps.
    EnginePath target("/v1/pages"_L1);
    // The page path is split on its slashes, not encoded as one segment, so "a/b" becomes two
    // route steps.
    target.pathSegments(path);
    // The query item is only added when asked for: false sends no provenance item at all rather
    // than provenance=false.
    if (provenance)
        target.queryBool("provenance"_L1, true);
    return fetch<PageDetail>(target.result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<PageProposal>>> LibraryApi::pageProposals(QString status) const
{
    // Only the proposals member of the list reply is returned.
    return unwrapped(fetch<PageProposalListResponse>(EnginePath("/v1/pages/proposals"_L1).query("status"_L1, status).result(),
                                                     QByteArrayLiteral("GET")),
                     &PageProposalListResponse::proposals);
}

QCoro::Task<ApiResult<void>> LibraryApi::approvePageProposal(QString id, std::optional<QString> content) const
{
    // When content is absent the body is still sent, as an empty JSON object {}. Reject, by
    // contrast, sends no body.
    QJsonObject body;
    insertPresent(body, u"content"_s, content);
    // The id is encoded as one segment, followed by the literal "/approve" step.
    return performProposalAction(EnginePath("/v1/pages/proposals"_L1).segment(id).literal("/approve"_L1).result(), body);
}

QCoro::Task<ApiResult<void>> LibraryApi::rejectPageProposal(QString id) const
{
    // std::nullopt means no request body at all.
    return performProposalAction(EnginePath("/v1/pages/proposals"_L1).segment(id).literal("/reject"_L1).result(),
                                 std::nullopt);
}

QCoro::Task<ApiResult<void>> LibraryApi::performProposalAction(ApiResult<QString> path, std::optional<QJsonValue> body) const
{
    // The path stays an ApiResult, which is what EnginePath::result() yields, and goes to send()
    // unchanged. Unlike fetch(), send() hands back the raw bytes, so proposalActionDone can accept
    // an empty body.
    return proposalActionDone(send(std::move(path), QByteArrayLiteral("POST"), std::move(body)));
}

QCoro::Task<ApiResult<QList<MemoryBlock>>> LibraryApi::memoryBlocks() const
{
    return fetch<QList<MemoryBlock>>(u"/v1/blocks"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<MemoryBlock>> LibraryApi::upsertMemoryBlock(QString name, QString content,
                                                                 std::optional<QString> kind, std::optional<bool> enabled) const
{
    // Content is always sent. With neither kind nor enabled given, the body is just {"content":
    // ...}.
    QJsonObject body{{u"content"_s, content}};
    insertPresent(body, u"kind"_s, kind);
    insertPresent(body, u"enabled"_s, enabled);
    // The reply is decoded as the stored block.
    return fetch<MemoryBlock>(EnginePath("/v1/blocks"_L1).nameSegment(name).result(), QByteArrayLiteral("PUT"), body);
}

QCoro::Task<ApiResult<qint64>> LibraryApi::seedMemoryBlocks() const
{
    // Only the "created" member of the seed reply is read, as a qint64.
    return fetchMember<qint64>(u"/v1/blocks/seed"_s, QByteArrayLiteral("POST"), "created"_L1);
}

QCoro::Task<ApiResult<QList<AuditCommit>>> LibraryApi::memoryBlockHistory(QString name) const
{
    // The history of one block, addressed by its name, followed by the "/history" step.
    return fetch<QList<AuditCommit>>(EnginePath("/v1/blocks"_L1).nameSegment(name).literal("/history"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> LibraryApi::deleteMemoryBlock(QString name) const
{
    // perform() yields no value, only success or an error.
    return perform(EnginePath("/v1/blocks"_L1).nameSegment(name).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<McpToolUsageReport>> LibraryApi::mcpToolUsage(qint64 windowDays) const
{
    // Always sends the window_days query item, whatever the value.
    return fetch<McpToolUsageReport>(
        EnginePath("/v1/metrics/mcp/tool-usage"_L1).queryInt("window_days"_L1, windowDays).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<Entity>>> LibraryApi::entities(qint64 limit) const
{
    // Always sends the limit query item.
    return fetch<QList<Entity>>(EnginePath("/v1/entities"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<UserProfile>>> LibraryApi::profiles(qint64 limit) const
{
    return fetch<QList<UserProfile>>(EnginePath("/v1/profiles"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<UserProfile>> LibraryApi::profile(QString userId) const
{
    // Note the singular "/v1/profile" route for one user, against "/v1/profiles" for the list.
    return fetch<UserProfile>(EnginePath("/v1/profile"_L1).segment(userId).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<UserTrait>>> LibraryApi::traits(QString userId) const
{
    // The traits of one user sit under that user's profile segment.
    return fetch<QList<UserTrait>>(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> LibraryApi::saveTrait(QString userId, QString key, QString value, double confidence,
                                                  QString source) const
{
    // confidence is sent as a JSON number. The four fields are always present.
    return perform(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).result(), QByteArrayLiteral("POST"),
                   QJsonObject{{u"key"_s, key}, {u"value"_s, value}, {u"confidence"_s, confidence}, {u"source"_s, source}});
}

QCoro::Task<ApiResult<void>> LibraryApi::deleteTrait(QString userId, QString key) const
{
    // The trait key becomes its own encoded segment after "/traits", so a key that holds a slash
    // stays one segment.
    return perform(EnginePath("/v1/profile"_L1).segment(userId).literal("/traits"_L1).segment(key).result(), QByteArrayLiteral("DELETE"));
}

} // namespace olvane::api
