#pragma once

#include "api/EndpointArea.h"
#include "api/ApiRecords.h"
#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

// Memories, search, lifecycle and audit.
class MemoriesApi : public EndpointArea
{
public:
    explicit MemoriesApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    QCoro::Task<ApiResult<QList<model::MemoryUnit>>> memories(std::optional<QString> space,
                                                              std::optional<QString> memoryType,
                                                              std::optional<QString> lifecycle, bool recent,
                                                              qint64 limit) const;
    QCoro::Task<ApiResult<void>> createMemory(QString content, QString memoryType, QString space, QStringList tags,
                                              bool evergreen) const;
    QCoro::Task<ApiResult<qint64>> addMemoriesBatch(QList<BatchMemoryItem> items) const; // the count inserted
    // The body of a batch request, {"memories":[…]}: for restores that prepare their batches off
    // the main thread and send them with addEncodedMemoriesBatch().
    static QByteArray batchBody(const QList<BatchMemoryItem> &items);
    QCoro::Task<ApiResult<qint64>> addEncodedMemoriesBatch(QByteArray body) const; // the count inserted
    QCoro::Task<ApiResult<void>> deleteMemory(QString id) const;
    QCoro::Task<ApiResult<bool>> addMemoryTag(QString id, QString tag) const; // whether it was added
    QCoro::Task<ApiResult<void>> updateMemory(QString id, QString content) const;
    QCoro::Task<ApiResult<QList<model::SearchResult>>> searchMemories(QString query, qint64 topK) const;
    QCoro::Task<ApiResult<void>> transitionMemory(QString id, QString to) const;
    QCoro::Task<ApiResult<LifecycleReport>> applyLifecycle() const;
    // Memory id -> author label; ids kept exactly as the engine sent them.
    QCoro::Task<ApiResult<QMap<QString, QString>>> lookupMemoryAuthors(QStringList memoryIds) const;
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> commitHistory(qint64 limit) const;
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryHistory(QString id) const;
    // The memory detail's name for the same call.
    QCoro::Task<ApiResult<QList<model::AuditCommit>>> memoryAudit(QString id) const { return memoryHistory(std::move(id)); }
    QCoro::Task<ApiResult<model::StructuralDiff>> diffMemoryStructural(QString from, QString to) const;
    // The store as it was at an instant, sent in UTC with whole seconds.
    QCoro::Task<ApiResult<QList<model::MemoryUnit>>> timeTravel(QString query, QDateTime at, qint64 topK) const;
};

} // namespace olvane::api
