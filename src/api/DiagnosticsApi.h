#pragma once

#include "api/EndpointArea.h"
#include "model/wire/Wire.h"

#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

// How many of a set of memories already carry an embedding.
struct EmbeddingCoverage {
    qint64 totalIds = 0;
    qint64 embeddedIds = 0;
};

OLVANE_WIRE_RECORD(EmbeddingCoverage, OLVANE_FIELD(totalIds), OLVANE_FIELD(embeddedIds))

// The background-worker switches of a debug configuration: each member of its "workers" object
// that is a boolean, or the number 1 or 0; other members are skipped. Absent when the document
// has no "workers" object.
std::optional<QMap<QString, bool>> workerFlags(const QJsonDocument &debugConfig);

// Read-only views into the running engine: its debug configuration and embedding coverage.
class DiagnosticsApi : public EndpointArea
{
public:
    explicit DiagnosticsApi(RequestContext context)
        : EndpointArea(std::move(context))
    { }

    // GET /v1/debug/config, read as workerFlags(); an answer that is not JSON fails as Decoding.
    QCoro::Task<ApiResult<std::optional<QMap<QString, bool>>>> workerFlags() const;
    // POST /v1/embeddings/coverage for these memory ids.
    QCoro::Task<ApiResult<EmbeddingCoverage>> embeddingCoverage(QStringList memoryIds) const;
};

} // namespace olvane::api
