/*
 * Gives every endpoint area its send paths. send() checks the built path first: a failed path
 * completes at once with its error, and only a good one goes to the request context. perform()
 * wraps send() and keeps only success or failure.
 */
#include "api/EndpointArea.h"

namespace olvane::api {

namespace {

// Wraps a ready error in a task, so send() returns the same type whether or not a request goes
// out.
QCoro::Task<ApiResult<QByteArray>> refused(ApiError error)
{
    co_return error;
}

QCoro::Task<ApiResult<void>> withoutBody(QCoro::Task<ApiResult<QByteArray>> reply)
{
    const ApiResult<QByteArray> answer = co_await std::move(reply);
    if (!answer)
        co_return answer.error();
    // The answer's bytes are dropped; any 2xx body counts as success.
    co_return success();
}

} // namespace

QCoro::Task<ApiResult<QByteArray>> EndpointArea::send(ApiResult<QString> path, QByteArray method,
                                                      std::optional<QJsonValue> body, std::optional<qint64> answerLimit) const
{
    // No request is made for a path that failed to build, for example one with a ".." segment.
    if (!path)
        return refused(path.error());
    // A nullopt answerLimit leaves the limit for the context to pick.
    return m_context.request(std::move(path).value(), std::move(method), std::move(body), answerLimit);
}

QCoro::Task<ApiResult<void>> EndpointArea::perform(ApiResult<QString> path, QByteArray method,
                                                   std::optional<QJsonValue> body) const
{
    return withoutBody(send(std::move(path), std::move(method), std::move(body)));
}

} // namespace olvane::api
