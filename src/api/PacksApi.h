#pragma once

#include "api/ApiRecords.h"
#include "api/EndpointArea.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace olvane::api {

class AnswerSink;

// Memory pack export and import.
class PacksApi : public EndpointArea
{
public:
    explicit PacksApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    // A live pack of the whole store, handed to sink as the engine sends it, unchanged: as long
    // as the sink takes it, whatever its size.
    QCoro::Task<ApiResult<void>> exportPack(QString name, bool includeEmbeddings, std::shared_ptr<AnswerSink> sink) const;
    // A pack of the memories named, held whole (see engine::kExportAnswerLimit).
    QCoro::Task<ApiResult<QByteArray>> exportFrozenPackData(QString name, QStringList memoryIds) const;
    // The pack travels byte for byte; it must be exactly one JSON object, else an Encoding
    // error and nothing is sent.
    QCoro::Task<ApiResult<PackImportReport>> importPack(QByteArray pack, PackImportMode mode, bool confirm) const;
    // The same for a pack file of any size, never held whole: read through once off the main
    // thread to check that it is one JSON object (nothing is sent otherwise), then sent from disk
    // as the connection takes it, a leading byte order mark left out. progress(sent, total)
    // follows the body as it goes.
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    QCoro::Task<ApiResult<PackImportReport>> importPackFile(QString path, PackImportMode mode, bool confirm, Progress progress = {}) const;
};

} // namespace olvane::api
