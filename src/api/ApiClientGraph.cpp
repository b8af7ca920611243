// The assistant's memory context and the knowledge graph's merged relations.
#include "api/ApiClient.h"
#include "api/JsonBody.h"

#include <QHash>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

namespace {

struct ContextReply {
    std::optional<QString> context;
};

OLVANE_WIRE_RECORD(ContextReply, OLVANE_FIELD(context))

// Outside the coroutine: GCC 12 cannot keep an initializer list in a coroutine frame.
QJsonObject contextBody(const QString &input)
{
    return {{u"input"_s, input}};
}

} // namespace

QCoro::Task<ApiResult<QString>> ApiClient::getContext(QString input)
{
    const ApiResult<ContextReply> reply = co_await fetch<ContextReply>(u"/v1/context"_s, QByteArrayLiteral("POST"), contextBody(input));
    if (!reply)
        co_return reply.error();
    co_return reply->context.value_or(QString());
}

QCoro::Task<ApiResult<QList<Relation>>> ApiClient::relationsAggregated(QStringList entityIds, qint64 entityCap, qint64 depth)
{
    const qsizetype count = std::clamp<qint64>(entityCap, 0, entityIds.size());
    QHash<QString, Relation> merged;
    for (qsizetype i = 0; i < count; ++i) {
        const ApiResult<EntityGraph> graph = co_await fetch<EntityGraph>(
            EnginePath("/v1/graph"_L1).segment(entityIds.at(i)).queryInt("depth"_L1, depth).result(), QByteArrayLiteral("GET"));
        // One entity that fails contributes nothing; the others still count.
        if (!graph)
            continue;
        for (const Relation &relation : graph->relations) {
            if (!merged.contains(relation.id))
                merged.insert(relation.id, relation);
        }
    }
    co_return merged.values();
}

} // namespace olvane::api
