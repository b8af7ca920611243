/*
 * Turns an endpoint call into an engine request tied to an owner and a client. The public request
 * methods encode or take the body, then all pass through send. send picks the answer limit, asks
 * ApiClient for the request and hands it to the client's transport. Each reply is wrapped by
 * unlessCancelled, so the owner's or client's end is checked both before sending and after the
 * answer arrives. A body that cannot be encoded ends the call with an Encoding error before
 * anything is sent.
 */
#include "api/RequestContext.h"

#include "api/AnswerSink.h"
#include "api/ApiClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace olvane::api {

namespace {

// Walks arrays and objects to any depth. For example, [1, {"a": inf}] yields false.
bool numbersFinite(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return numbersFinite(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue &item) { return numbersFinite(item); });
    }
    // Strings, booleans and null hold no number to check.
    return true;
}

// Only an object or an array is sent. A bare string or number is refused even when it is finite.
ApiResult<QByteArray> encodeBody(const QJsonValue &body)
{
    if (!numbersFinite(body))
        return ApiError(ApiError::Kind::Encoding, QStringLiteral("The request could not be encoded: a number is not finite."));
    if (body.isArray())
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    if (body.isObject())
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return ApiError(ApiError::Kind::Encoding, QStringLiteral("The request could not be encoded: the body is not a JSON object or array."));
}

// Wraps a result that is already known in a task, so early failures have the same shape as sent
// requests.
QCoro::Task<ApiResult<QByteArray>> finished(ApiResult<QByteArray> result)
{
    co_return result;
}

// An answer that arrives after its owner went away is not handed on: the owner's requests
// end Cancelled even when the abort came too late to stop the reply.
QCoro::Task<ApiResult<QByteArray>> unlessCancelled(RequestContext context, QCoro::Task<ApiResult<QByteArray>> reply)
{
    ApiResult<QByteArray> result = co_await std::move(reply);
    // Checked after the answer, because the owner may be destroyed while the reply runs.
    if (context.cancelled())
        co_return ApiError::cancelled();
    co_return result;
}

} // namespace

// m_owned records that an owner was given, so a null m_owner later means "gone" rather than "never
// given".
RequestContext::RequestContext(ApiClient *client, QObject *owner)
    : m_client(client)
    , m_owner(owner)
    , m_owned(owner != nullptr)
{
}

ApiClient *RequestContext::client() const
{
    // Null once the client has been destroyed, since m_client is a QPointer.
    return static_cast<ApiClient *>(m_client.data());
}

bool RequestContext::cancelled() const
{
    // With no owner given, only the client's end cancels.
    return !m_client || (m_owned && !m_owner);
}

QCoro::Task<ApiResult<QByteArray>> RequestContext::request(QString path, QByteArray method,
                                                           std::optional<QJsonValue> body,
                                                           std::optional<qint64> answerLimit) const
{
    if (cancelled())
        return finished(ApiError::cancelled());
    std::optional<QByteArray> bytes;
    // The body is encoded before any request exists, so an encoding failure sends nothing.
    if (body) {
        ApiResult<QByteArray> encoded = encodeBody(*body);
        if (!encoded)
            return finished(encoded.error());
        bytes = std::move(encoded).value();
    }
    return send(std::move(path), std::move(method), std::move(bytes), answerLimit);
}

QCoro::Task<ApiResult<QByteArray>> RequestContext::requestJsonText(QString path, QByteArray method, QByteArray json,
                                                                   std::optional<qint64> answerLimit) const
{
    // The text is not parsed here; it goes out as given.
    return send(std::move(path), std::move(method), std::move(json), answerLimit);
}

QCoro::Task<ApiResult<QByteArray>> RequestContext::requestFromDevice(QString path, QByteArray method, std::shared_ptr<QIODevice> json,
                                                                     std::optional<qint64> answerLimit) const
{
    // No byte body is given; the transport reads the body from the device.
    return send(std::move(path), std::move(method), std::nullopt, answerLimit, Extras{std::move(json), nullptr});
}

QCoro::Task<ApiResult<void>> RequestContext::requestIntoSink(QString path, QByteArray method, std::optional<QJsonValue> body,
                                                             std::shared_ptr<AnswerSink> sink) const
{
    // Only the path, the method and the body are taken now; nothing else of the caller's is kept.
    const RequestContext context = *this;
    std::optional<QByteArray> bytes;
    if (body) {
        ApiResult<QByteArray> encoded = encodeBody(*body);
        if (!encoded)
            co_return encoded.error();
        bytes = std::move(encoded).value();
    }
    // A named local: g++ 12 destroys a braced temporary inside a co_await expression twice.
    Extras extras;
    extras.sink = std::move(sink);
    // The record limit still applies, which per the header bounds only a failure's text read here.
    const ApiResult<QByteArray> answer =
        co_await context.send(std::move(path), std::move(method), std::move(bytes), engine::kRecordAnswerLimit, std::move(extras));
    if (!answer)
        co_return answer.error();
    // On success the answer went to the sink, so no bytes are returned.
    co_return success();
}

QCoro::Task<ApiResult<QByteArray>> RequestContext::send(QString path, QByteArray method, std::optional<QByteArray> body,
                                                        std::optional<qint64> answerLimit, Extras extras) const
{
    // Checked again because requestJsonText and requestFromDevice reach send directly.
    if (cancelled())
        return finished(ApiError::cancelled());
    // Base URL and token are read now, as the request leaves.
    ApiClient *api = client();
    // Read before method is moved on the next line. With no limit given, "GET" gets the list limit
    // and "POST" gets the record limit.
    const qint64 limit = answerLimit.value_or(method == "GET" ? engine::kListAnswerLimit : engine::kRecordAnswerLimit);
    EngineRequest sent = api->engineRequest(std::move(method), std::move(path), std::move(body), limit);
    sent.bodyDevice = std::move(extras.bodyDevice);
    sent.sink = std::move(extras.sink);
    // A null owner is passed when none was given or it is gone.
    return unlessCancelled(*this, api->transport().send(std::move(sent), m_owner.data()));
}

} // namespace olvane::api
