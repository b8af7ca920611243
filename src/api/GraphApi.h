#pragma once

#include "api/EndpointArea.h"
#include "model/EntityRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

// The assistant's memory context and the knowledge graph's merged relations.
class GraphApi : public EndpointArea
{
public:
    explicit GraphApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    // The engine's memory context for a text; empty when it has none.
    QCoro::Task<ApiResult<QString>> getContext(QString input) const;
    // The relations around the first entityCap entities, asked one after another and merged
    // by relation id (the first seen wins, in the order first seen, so a page's results are the
    // same on every run); an entity whose request fails is skipped. It fails only when
    // cancelled: then it stops before the next entity.
    QCoro::Task<ApiResult<QList<model::Relation>>> relationsAggregated(QStringList entityIds, qint64 entityCap,
                                                                       qint64 depth) const;

private:
    // Takes its own copy of the area: the call outlives a temporary GraphApi.
    static QCoro::Task<ApiResult<QList<model::Relation>>> mergeRelations(GraphApi api, QStringList entityIds,
                                                                         qint64 entityCap, qint64 depth);
};

} // namespace olvane::api
