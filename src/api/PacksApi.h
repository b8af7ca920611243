#pragma once

#include "api/EndpointArea.h"
#include "api/ApiRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::api {

// Memory pack export and import.
class PacksApi : public EndpointArea
{
public:
    explicit PacksApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    // The engine's pack bytes, unchanged.
    QCoro::Task<ApiResult<QByteArray>> exportPackData(QString name, bool includeEmbeddings) const;
    QCoro::Task<ApiResult<QByteArray>> exportFrozenPackData(QString name, QStringList memoryIds) const;
    // The pack travels byte for byte; it must be exactly one JSON object, else an Encoding
    // error and nothing is sent.
    QCoro::Task<ApiResult<PackImportReport>> importPack(QByteArray pack, PackImportMode mode, bool confirm) const;
};

} // namespace olvane::api
