/*
 * Reads two diagnostic views from the engine. The worker flags come from the debug configuration:
 * the raw answer is parsed here and then reduced by the free workerFlags() function to a map of
 * boolean switches. Embedding coverage is a plain decoded fetch that sends the memory ids in the
 * request body.
 */
#include "api/DiagnosticsApi.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

std::optional<QMap<QString, bool>> workerFlags(const QJsonDocument &debugConfig)
{
    // value() on a document that is not an object returns undefined, so reading before the check
    // is harmless.
    const QJsonValue workers = debugConfig.object().value("workers"_L1);
    if (!debugConfig.isObject() || !workers.isObject())
        return std::nullopt;
    QMap<QString, bool> flags;
    const QJsonObject members = workers.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isBool())
            flags.insert(it.key(), value.toBool());
        else if (value.isDouble() && (value.toDouble() == 1 || value.toDouble() == 0))
            flags.insert(it.key(), value.toDouble() == 1);
    }
    // An empty "workers" object gives an empty map, which stays different from the nullopt for a
    // missing one.
    return flags;
}

QCoro::Task<ApiResult<std::optional<QMap<QString, bool>>>> DiagnosticsApi::workerFlags() const
{
    // The reply is fetched as raw bytes with send() rather than fetch(), because it is read by
    // hand below.
    const ApiResult<QByteArray> reply = co_await send(u"/v1/debug/config"_s, QByteArrayLiteral("GET"));
    if (!reply)
        co_return reply.error();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*reply, &parseError);
    // Only JSON that fails to parse is an error. Valid JSON without a "workers" object succeeds
    // with nullopt.
    if (parseError.error != QJsonParseError::NoError)
        co_return ApiError(ApiError::Kind::Decoding, u"The server's answer could not be read: %1."_s.arg(parseError.errorString()));
    // The api:: qualifier reaches the free function; without it, the name would resolve to this
    // member itself.
    co_return api::workerFlags(document);
}

QCoro::Task<ApiResult<EmbeddingCoverage>> DiagnosticsApi::embeddingCoverage(QStringList memoryIds) const
{
    // The ids go as a JSON array under "memory_ids", in the order given.
    return fetch<EmbeddingCoverage>(u"/v1/embeddings/coverage"_s, QByteArrayLiteral("POST"),
                                    QJsonObject{{u"memory_ids"_s, QJsonArray::fromStringList(memoryIds)}});
}

} // namespace olvane::api
