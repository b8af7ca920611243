// The assistant's memory context and the knowledge graph's merged relations.
#include "api/GraphApi.h"

#include "api/JsonBody.h"

#include <QSet>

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

QCoro::Task<ApiResult<QString>> contextText(QCoro::Task<ApiResult<std::optional<QString>>> reply)
{
    const ApiResult<std::optional<QString>> context = co_await std::move(reply);
    if (!context)
        co_return context.error();
    co_return context->value_or(QString());
}

} // namespace

QCoro::Task<ApiResult<QString>> GraphApi::getContext(QString input) const
{
    return contextText(unwrapped(fetch<ContextReply>(u"/v1/context"_s, QByteArrayLiteral("POST"), contextBody(input)),
                                 &ContextReply::context));
}

QCoro::Task<ApiResult<QList<Relation>>> GraphApi::relationsAggregated(QStringList entityIds, qint64 entityCap, qint64 depth) const
{
    return mergeRelations(*this, std::move(entityIds), entityCap, depth);
}

QCoro::Task<ApiResult<QList<Relation>>> GraphApi::mergeRelations(GraphApi api, QStringList entityIds, qint64 entityCap,
                                                                 qint64 depth)
{
    const qsizetype count = std::clamp<qint64>(entityCap, 0, entityIds.size());
    QList<Relation> merged;
    QSet<QString> seen;
    for (qsizetype i = 0; i < count; ++i) {
        // An owner gone ends the whole call, not only the request under way.
        if (api.context().cancelled())
            co_return ApiError::cancelled();
        const ApiResult<EntityGraph> graph = co_await api.fetch<EntityGraph>(
            EnginePath("/v1/graph"_L1).segment(entityIds.at(i)).queryInt("depth"_L1, depth).result(), QByteArrayLiteral("GET"));
        if (!graph) {
            if (graph.error().kind() == ApiError::Kind::Cancelled)
                co_return graph.error();
            // One entity that fails contributes nothing; the others still count.
            continue;
        }
        for (const Relation &relation : graph->relations) {
            if (!seen.contains(relation.id)) {
                seen.insert(relation.id);
                merged.append(relation);
            }
        }
    }
    co_return merged;
}

} // namespace olvane::api
