// Memories, search, lifecycle and audit.
#include "api/ApiClient.h"
#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

QCoro::Task<ApiResult<QList<MemoryUnit>>> ApiClient::memories(std::optional<QString> space,
                                                              std::optional<QString> memoryType,
                                                              std::optional<QString> lifecycle, bool recent, qint64 limit)
{
    // The limit is always put in the query, and it comes first. The space, memory_type and
    // lifecycle parameters are added only when given, and recent only when it is true. For
    // example, memories(nullopt, "fact", nullopt, true, 20) asks for limit 20, memory_type fact
    // and recent, with no space and no lifecycle.
    EnginePath path("/v1/memories"_L1);
    path.queryInt("limit"_L1, limit);
    if (space)
        path.query("space"_L1, *space);
    if (memoryType)
        path.query("memory_type"_L1, *memoryType);
    if (lifecycle)
        path.query("lifecycle"_L1, *lifecycle);
    if (recent)
        path.queryBool("recent"_L1, true);
    return fetch<QList<MemoryUnit>>(path.result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> ApiClient::createMemory(QString content, QString memoryType, QString space, QStringList tags,
                                                     bool evergreen)
{
    // Every field is sent, including an empty tag list (as an empty array) and an evergreen of
    // false. The call reports only success or an error.
    return perform(u"/v1/memories"_s, QByteArrayLiteral("POST"),
                   QJsonObject{{u"content"_s, content},
                               {u"memory_type"_s, memoryType},
                               {u"space"_s, space},
                               {u"tags"_s, QJsonArray::fromStringList(tags)},
                               {u"evergreen"_s, evergreen}});
}

QCoro::Task<ApiResult<qint64>> ApiClient::addMemoriesBatch(QList<BatchMemoryItem> items)
{
    // The items go out as a JSON array under memories. The result is the answer's inserted member,
    // the count the engine reports.
    return fetchMember<qint64>(u"/v1/memories/batch"_s, QByteArrayLiteral("POST"), "inserted"_L1,
                               QJsonObject{{u"memories"_s, model::toJsonValue(items)}});
}

QCoro::Task<ApiResult<void>> ApiClient::deleteMemory(QString id)
{
    return perform(EnginePath("/v1/memories"_L1).segment(id).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<bool>> ApiClient::addMemoryTag(QString id, QString tag)
{
    // The memory id is a path segment and the tag travels in the body. The result is the answer's
    // added member.
    return fetchMember<bool>(EnginePath("/v1/memories"_L1).segment(id).literal("/tags"_L1).result(), QByteArrayLiteral("POST"),
                             "added"_L1, QJsonObject{{u"tag"_s, tag}});
}

QCoro::Task<ApiResult<void>> ApiClient::updateMemory(QString id, QString content)
{
    // Only content goes in the PUT body; the memory is picked out by its id in the path.
    return perform(EnginePath("/v1/memories"_L1).segment(id).result(), QByteArrayLiteral("PUT"), QJsonObject{{u"content"_s, content}});
}

QCoro::Task<ApiResult<QList<SearchResult>>> ApiClient::searchMemories(QString query, qint64 topK)
{
    // The query text goes in q and the count in top_k. The hits are read from the results member.
    return fetchMember<QList<SearchResult>>(
        EnginePath("/v1/search"_L1).query("q"_L1, query).queryInt("top_k"_L1, topK).result(), QByteArrayLiteral("GET"), "results"_L1);
}

QCoro::Task<ApiResult<void>> ApiClient::transitionMemory(QString id, QString to)
{
    // The target state travels in the body under to, and the memory id is in the path.
    return perform(EnginePath("/v1/memories"_L1).segment(id).literal("/transition"_L1).result(), QByteArrayLiteral("POST"),
                   QJsonObject{{u"to"_s, to}});
}

QCoro::Task<ApiResult<LifecycleReport>> ApiClient::applyLifecycle()
{
    return fetch<LifecycleReport>(u"/v1/lifecycle/apply"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<QMap<QString, QString>>> ApiClient::lookupMemoryAuthors(QStringList memoryIds)
{
    // The ids travel in the body rather than the query, so a long list does not lengthen the URL.
    // The map is read from the authors member.
    return fetchMember<QMap<QString, QString>>(u"/v1/memories/authors/lookup"_s, QByteArrayLiteral("POST"), "authors"_L1,
                                               QJsonObject{{u"memory_ids"_s, QJsonArray::fromStringList(memoryIds)}});
}

QCoro::Task<ApiResult<QList<AuditCommit>>> ApiClient::commitHistory(qint64 limit)
{
    // This is the history across all memories, capped by limit. memoryHistory instead asks the
    // audit path for a single id.
    return fetch<QList<AuditCommit>>(EnginePath("/v1/commits"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<AuditCommit>>> ApiClient::memoryHistory(QString id)
{
    return fetch<QList<AuditCommit>>(EnginePath("/v1/audit"_L1).segment(id).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<StructuralDiff>> ApiClient::diffMemoryStructural(QString from, QString to)
{
    // Both revisions are passed as query parameters, from first and then to.
    return fetch<StructuralDiff>(EnginePath("/v1/diff/structural"_L1).query("from"_L1, from).query("to"_L1, to).result(),
                                 QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<MemoryUnit>>> ApiClient::timeTravel(QString query, QDateTime at, qint64 topK)
{
    // Whole seconds in UTC with "Z": fractions are cut, not rounded.
    const QDateTime utc = at.toUTC();
    // Subtracting the milliseconds drops the fraction without rounding, and a UTC QDateTime
    // formats with a trailing Z. For example, 10:00:05.987 UTC is sent as 10:00:05Z, not as
    // 10:00:06Z.
    const QString instant = utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate);
    return fetch<QList<MemoryUnit>>(
        EnginePath("/v1/time_travel"_L1).query("q"_L1, query).query("at"_L1, instant).queryInt("top_k"_L1, topK).result(),
        QByteArrayLiteral("GET"));
}

} // namespace olvane::api
