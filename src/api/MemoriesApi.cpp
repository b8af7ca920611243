// Memories, search, lifecycle and audit.
#include "api/MemoriesApi.h"

#include "api/JsonBody.h"

#include <QJsonDocument>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

QCoro::Task<ApiResult<QList<MemoryUnit>>> MemoriesApi::memories(std::optional<QString> space,
                                                              std::optional<QString> memoryType,
                                                              std::optional<QString> lifecycle, bool recent, qint64 limit) const
{
    EnginePath path("/v1/memories"_L1);
    // limit is always sent; the filters below only when given.
    path.queryInt("limit"_L1, limit);
    if (space)
        path.query("space"_L1, *space);
    if (memoryType)
        path.query("memory_type"_L1, *memoryType);
    if (lifecycle)
        path.query("lifecycle"_L1, *lifecycle);
    // false leaves the parameter out rather than sending it as false.
    if (recent)
        path.queryBool("recent"_L1, true);
    // The whole reply is decoded as the list, unlike the calls that take one member of it.
    return fetch<QList<MemoryUnit>>(path.result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<void>> MemoriesApi::createMemory(QString content, QString memoryType, QString space, QStringList tags,
                                                     bool evergreen) const
{
    // Only success or failure comes back; no reply body is decoded.
    return perform(u"/v1/memories"_s, QByteArrayLiteral("POST"),
                   QJsonObject{{u"content"_s, content},
                               {u"memory_type"_s, memoryType},
                               {u"space"_s, space},
                               {u"tags"_s, QJsonArray::fromStringList(tags)},
                               {u"evergreen"_s, evergreen}});
}

QCoro::Task<ApiResult<qint64>> MemoriesApi::addMemoriesBatch(QList<BatchMemoryItem> items) const
{
    // Encoding and sending are split so a batch built here and one built elsewhere with
    // batchBody() go out as the same request.
    return addEncodedMemoriesBatch(batchBody(items));
}

QByteArray MemoriesApi::batchBody(const QList<BatchMemoryItem> &items)
{
    // Compact output keeps the body small; the items are the value of a single "memories" member.
    return QJsonDocument(QJsonObject{{u"memories"_s, model::toJsonValue(items)}}).toJson(QJsonDocument::Compact);
}

QCoro::Task<ApiResult<qint64>> MemoriesApi::addEncodedMemoriesBatch(QByteArray body) const
{
    // The bytes are sent as given, without being parsed again; only the reply's "inserted" member
    // is decoded into the count.
    return decodedReplyMember<qint64>(context().requestJsonText(u"/v1/memories/batch"_s, QByteArrayLiteral("POST"), std::move(body)),
                                      "inserted"_L1);
}

QCoro::Task<ApiResult<void>> MemoriesApi::deleteMemory(QString id) const
{
    // The id goes into the path, and the request carries no body.
    return perform(EnginePath("/v1/memories"_L1).segment(id).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<bool>> MemoriesApi::addMemoryTag(QString id, QString tag) const
{
    // Of the reply, only the "added" member is read into the result.
    return fetchMember<bool>(EnginePath("/v1/memories"_L1).segment(id).literal("/tags"_L1).result(), QByteArrayLiteral("POST"),
                             "added"_L1, QJsonObject{{u"tag"_s, tag}});
}

QCoro::Task<ApiResult<void>> MemoriesApi::updateMemory(QString id, QString content) const
{
    // PUT with only the new content; other fields are not sent.
    return perform(EnginePath("/v1/memories"_L1).segment(id).result(), QByteArrayLiteral("PUT"), QJsonObject{{u"content"_s, content}});
}

QCoro::Task<ApiResult<QList<SearchResult>>> MemoriesApi::searchMemories(QString query, qint64 topK) const
{
    // The query text and topK travel as query parameters; the hits are read from the reply's
    // "results" member.
    return fetchMember<QList<SearchResult>>(
        EnginePath("/v1/search"_L1).query("q"_L1, query).queryInt("top_k"_L1, topK).result(), QByteArrayLiteral("GET"), "results"_L1);
}

QCoro::Task<ApiResult<void>> MemoriesApi::transitionMemory(QString id, QString to) const
{
    // The target state goes in the body as "to", the id in the path.
    return perform(EnginePath("/v1/memories"_L1).segment(id).literal("/transition"_L1).result(), QByteArrayLiteral("POST"),
                   QJsonObject{{u"to"_s, to}});
}

QCoro::Task<ApiResult<LifecycleReport>> MemoriesApi::applyLifecycle() const
{
    // A POST with no body; the whole reply is decoded as the report.
    return fetch<LifecycleReport>(u"/v1/lifecycle/apply"_s, QByteArrayLiteral("POST"));
}

QCoro::Task<ApiResult<QMap<QString, QString>>> MemoriesApi::lookupMemoryAuthors(QStringList memoryIds) const
{
    // The ids go in the request body rather than the query, and the map is read from the "authors"
    // member.
    return fetchMember<QMap<QString, QString>>(u"/v1/memories/authors/lookup"_s, QByteArrayLiteral("POST"), "authors"_L1,
                                               QJsonObject{{u"memory_ids"_s, QJsonArray::fromStringList(memoryIds)}});
}

QCoro::Task<ApiResult<QList<AuditCommit>>> MemoriesApi::commitHistory(qint64 limit) const
{
    return fetch<QList<AuditCommit>>(EnginePath("/v1/commits"_L1).queryInt("limit"_L1, limit).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<AuditCommit>>> MemoriesApi::memoryHistory(QString id) const
{
    // Keyed by the memory's id in the path, while commitHistory() takes only a limit.
    return fetch<QList<AuditCommit>>(EnginePath("/v1/audit"_L1).segment(id).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<StructuralDiff>> MemoriesApi::diffMemoryStructural(QString from, QString to) const
{
    // Both revisions travel as query parameters, in the order from, to.
    return fetch<StructuralDiff>(EnginePath("/v1/diff/structural"_L1).query("from"_L1, from).query("to"_L1, to).result(),
                                 QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<MemoryUnit>>> MemoriesApi::timeTravel(QString query, QDateTime at, qint64 topK) const
{
    // Whole seconds in UTC with "Z": fractions are cut, not rounded.
    const QDateTime utc = at.toUTC();
    // For 10:15:30.750 at +02:00 the UTC time is 08:15:30.750; subtracting the 750 ms gives
    // 08:15:30, sent as "…T08:15:30Z".
    const QString instant = utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate);
    return fetch<QList<MemoryUnit>>(
        EnginePath("/v1/time_travel"_L1).query("q"_L1, query).query("at"_L1, instant).queryInt("top_k"_L1, topK).result(),
        QByteArrayLiteral("GET"));
}

} // namespace olvane::api
