/*
 * Declares the engine client for the library area: every method builds one request through the
 * EndpointArea helpers and returns a QCoro task that resolves to an ApiResult, so a caller
 * co_awaits it and checks for an error before reading the value.
 */
#pragma once

#include "api/EndpointArea.h"
#include "model/AuditRecords.h"
#include "model/EntityRecords.h"
#include "model/McpRecords.h"
#include "model/MemoryBlockRecords.h"
#include "model/PageProposalRecords.h"
#include "model/PageRecords.h"
#include "model/ProfileRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// Library pages and proposals, memory blocks, entities, MCP tool usage, profiles.
class LibraryApi : public EndpointArea
{
public:
    // The request context is taken by value and moved into the base.
    explicit LibraryApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    // Only the page list, without the count that listPages() also carries.
    QCoro::Task<ApiResult<QList<model::Page>>> pages() const;
    // The same list with the engine's count.
    QCoro::Task<ApiResult<model::PageListResponse>> listPages() const;
    // POST with no body.
    QCoro::Task<ApiResult<model::PageSyncResponse>> syncPages() const;
    // GET /v1/pages/<path>: the page's path with its slashes kept, each segment encoded.
    QCoro::Task<ApiResult<model::PageDetail>> page(QString path, bool provenance) const;
    // The status is sent as the "status" query item.
    QCoro::Task<ApiResult<QList<model::PageProposal>>> pageProposals(QString status) const;
    // Success also when the engine answers with no body at all (204).
    QCoro::Task<ApiResult<void>> approvePageProposal(QString id, std::optional<QString> content) const;
    // Sends no body at all; an empty reply counts as success, as for approvePageProposal().
    QCoro::Task<ApiResult<void>> rejectPageProposal(QString id) const;

    QCoro::Task<ApiResult<QList<model::MemoryBlock>>> memoryBlocks() const;
    // PUT addressed by the block's name; kind and enabled are left out of the body when not given.
    QCoro::Task<ApiResult<model::MemoryBlock>> upsertMemoryBlock(QString name, QString content,
                                                                 std::optional<QString> kind,
                                                                 std::optional<bool> enabled) const;
    QCoro::Task<ApiResult<qint64>> seedMemoryBlocks() const; // the count created
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryBlockHistory(QString name) const;
    // DELETE addressed by the block's name.
    QCoro::Task<ApiResult<void>> deleteMemoryBlock(QString name) const;

    // windowDays is sent as the "window_days" query item.
    QCoro::Task<ApiResult<model::McpToolUsageReport>> mcpToolUsage(qint64 windowDays) const;
    // limit is sent as the "limit" query item, as in profiles().
    QCoro::Task<ApiResult<QList<model::Entity>>> entities(qint64 limit) const;

    QCoro::Task<ApiResult<QList<model::UserProfile>>> profiles(qint64 limit) const;
    QCoro::Task<ApiResult<model::UserProfile>> profile(QString userId) const;
    QCoro::Task<ApiResult<QList<model::UserTrait>>> traits(QString userId) const;
    QCoro::Task<ApiResult<void>> saveTrait(QString userId, QString key, QString value, double confidence,
                                           QString source) const;
    QCoro::Task<ApiResult<void>> deleteTrait(QString userId, QString key) const;

private:
    // Posts to a proposal action path and reports success, or the first error met.
    QCoro::Task<ApiResult<void>> performProposalAction(ApiResult<QString> path, std::optional<QJsonValue> body) const;
};

} // namespace olvane::api
