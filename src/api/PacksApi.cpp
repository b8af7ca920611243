// Memory pack export and import.
#include "api/PacksApi.h"

#include "api/JsonBody.h"

#include "model/wire/JsonReader.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray modeWord(PackImportMode mode)
{
    switch (mode) {
    case PackImportMode::Merge:
        return QByteArrayLiteral("merge");
    }
    Q_UNREACHABLE();
    return QByteArray();
}

// The pack is spliced into the body unparsed, so it must be one JSON object and nothing
// else, or the body would carry whatever the file held.
bool isOneJsonObject(const QByteArray &bytes)
{
    model::wire::JsonReader reader(bytes);
    return reader.peek() == model::wire::JsonReader::Type::Object && reader.skipValue() && reader.finish();
}

QCoro::Task<ApiResult<PackImportReport>> refusedPack()
{
    co_return ApiError(ApiError::Kind::Encoding, QStringLiteral("The file is not a memory pack: it does not hold one JSON object."));
}

} // namespace

QCoro::Task<ApiResult<QByteArray>> PacksApi::exportPackData(QString name, bool includeEmbeddings) const
{
    return send(u"/v1/packs/export"_s, QByteArrayLiteral("POST"),
                QJsonObject{{u"name"_s, name},
                            {u"mode"_s, u"live"_s},
                            {u"include_archived"_s, true},
                            {u"include_blocks"_s, true},
                            {u"include_graph"_s, true},
                            {u"include_embeddings"_s, includeEmbeddings}},
                engine::kPackAnswerLimit);
}

QCoro::Task<ApiResult<QByteArray>> PacksApi::exportFrozenPackData(QString name, QStringList memoryIds) const
{
    return send(u"/v1/packs/export"_s, QByteArrayLiteral("POST"),
                QJsonObject{{u"name"_s, name},
                            {u"mode"_s, u"frozen"_s},
                            {u"memory_ids"_s, QJsonArray::fromStringList(memoryIds)},
                            {u"include_blocks"_s, false},
                            {u"include_graph"_s, true},
                            {u"include_embeddings"_s, false}},
                engine::kPackAnswerLimit);
}

QCoro::Task<ApiResult<PackImportReport>> PacksApi::importPack(QByteArray pack, PackImportMode mode, bool confirm) const
{
    // A file saved with a byte order mark: the mark is not JSON, and inside the body it would be.
    if (pack.startsWith("\xEF\xBB\xBF"))
        pack.remove(0, 3);
    if (!isOneJsonObject(pack))
        return refusedPack();
    // Spliced rather than re-serialised, so the pack reaches the engine byte for byte.
    QByteArray body;
    body.reserve(pack.size() + 48);
    body += "{\"mode\":\"" + modeWord(mode) + "\",\"confirm\":" + (confirm ? "true" : "false") + ",\"pack\":";
    body += pack;
    body += '}';
    return decodedReply<PackImportReport>(context().requestJsonText(u"/v1/import"_s, QByteArrayLiteral("POST"), std::move(body)));
}

} // namespace olvane::api
