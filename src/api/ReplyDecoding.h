#pragma once

#include "api/ApiResult.h"
#include "model/wire/Wire.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QLatin1StringView>

namespace olvane::api {

// An engine answer read as T; a failed request keeps its error.
template <typename T>
ApiResult<T> decodeReply(const ApiResult<QByteArray> &reply)
{
    if (!reply)
        return reply.error();
    model::DecodeResult<T> decoded = model::decodeJson<T>(*reply);
    if (!decoded)
        return ApiError::decoding(decoded.error());
    return std::move(decoded).value();
}

// The member key of an answer's top-level object, read as T.
template <typename T>
ApiResult<T> decodeReplyMember(const ApiResult<QByteArray> &reply, QLatin1StringView key)
{
    if (!reply)
        return reply.error();
    model::DecodeResult<T> decoded = model::decodeJsonMember<T>(*reply, key);
    if (!decoded)
        return ApiError::decoding(decoded.error());
    return std::move(decoded).value();
}

// The answer of a request under way, once it arrives, read as T.
template <typename T>
QCoro::Task<ApiResult<T>> decodedReply(QCoro::Task<ApiResult<QByteArray>> reply)
{
    co_return decodeReply<T>(co_await std::move(reply));
}

template <typename T>
QCoro::Task<ApiResult<T>> decodedReplyMember(QCoro::Task<ApiResult<QByteArray>> reply, QLatin1StringView key)
{
    co_return decodeReplyMember<T>(co_await std::move(reply), key);
}

} // namespace olvane::api
