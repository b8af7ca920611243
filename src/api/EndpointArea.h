#pragma once

#include "api/ApiResult.h"
#include "api/EnginePath.h"
#include "api/ReplyDecoding.h"
#include "api/RequestContext.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace olvane::api {

// What every area of engine endpoints (MemoriesApi, LibraryApi, ...) is built on: the request
// context its calls go out under, and the helpers that send and decode.
//
// Error style: every endpoint is a QCoro::Task<ApiResult<T>> and never throws; a failure
// (unusable URL, transport, HTTP status >= 400, an answer that does not decode, an owner
// gone) completes the task with the ApiError that ended it. ApiResult<void> carries nothing on
// success. Identifiers and names go into a path as one percent-encoded segment and query
// values are fully encoded (EnginePath), so no argument can change which route a request
// reaches.
//
// An area object may be a temporary: each call takes its own copy of the context, so
// `co_await MemoriesApi(requests).memories(...)` and a task kept for later both hold.
class EndpointArea
{
public:
    explicit EndpointArea(RequestContext context)
        : m_context(std::move(context))
    {
    }

    const RequestContext &context() const { return m_context; }

protected:
    // A path that failed to build is reported without sending anything.
    // Without answerLimit the context picks one from the method (see RequestContext::request).
    QCoro::Task<ApiResult<QByteArray>> send(ApiResult<QString> path, QByteArray method,
                                            std::optional<QJsonValue> body = std::nullopt,
                                            std::optional<qint64> answerLimit = std::nullopt) const;
    // Success whatever the answer's body holds.
    QCoro::Task<ApiResult<void>> perform(ApiResult<QString> path, QByteArray method,
                                         std::optional<QJsonValue> body = std::nullopt) const;
    template <typename T>
    QCoro::Task<ApiResult<T>> fetch(ApiResult<QString> path, QByteArray method,
                                    std::optional<QJsonValue> body = std::nullopt) const
    {
        return decodedReply<T>(send(std::move(path), std::move(method), std::move(body), answerLimitFor<T>()));
    }
    template <typename T>
    QCoro::Task<ApiResult<T>> fetchMember(ApiResult<QString> path, QByteArray method, QLatin1StringView key,
                                          std::optional<QJsonValue> body = std::nullopt) const
    {
        return decodedReplyMember<T>(send(std::move(path), std::move(method), std::move(body), answerLimitFor<T>()), key);
    }

    // One member of a wrapper record, once the call that answers it is done.
    template <typename Wrapper, typename Member>
    static QCoro::Task<ApiResult<Member>> unwrapped(QCoro::Task<ApiResult<Wrapper>> call, Member Wrapper::*member)
    {
        ApiResult<Wrapper> reply = co_await std::move(call);
        if (!reply)
            co_return reply.error();
        co_return std::move(reply.value().*member);
    }

private:
    RequestContext m_context;
};

} // namespace olvane::api
