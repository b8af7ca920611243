#pragma once

#include "api/ApiResult.h"
#include "api/ReplyDecoding.h"
#include "engine/AnswerLimit.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QIODevice;

namespace olvane::api {

class AnswerSink;
class ApiClient;

template <typename T>
inline constexpr bool isListAnswer = false;
template <typename T>
inline constexpr bool isListAnswer<QList<T>> = true;
template <typename K, typename V>
inline constexpr bool isListAnswer<QMap<K, V>> = true;

// Answers that decode as a list may be long whatever the method; others keep the default.
template <typename T>
std::optional<qint64> answerLimitFor()
{
    return isListAnswer<T> ? std::optional<qint64>(engine::kListAnswerLimit) : std::nullopt;
}

// Who a request belongs to. A page keeps one (owner = its state object or view) and passes it
// to every endpoint call. When the owner is destroyed, its requests in flight end Cancelled
// (the reply is aborted) and calls that send several requests stop before their next one. No
// owner means the application owns the requests.
//
// A value type: copies share the client and the owner. Calls never touch the context after
// they start, so a context may go away while its requests run.
class RequestContext
{
public:
    RequestContext() = default;
    RequestContext(ApiClient *client, QObject *owner = nullptr);

    ApiClient *client() const;
    QObject *owner() const { return m_owner.data(); }

    // True when an owner was given and is gone, or the client is gone: nothing more may be sent.
    bool cancelled() const;

    // path is already encoded (see EnginePath); body, when given, is sent as JSON. A cancelled
    // context sends nothing and completes with a Cancelled error. The answer may be as long as
    // answerLimit; without one, GET answers (lists, pages) get the list limit and the answers
    // to writes the record limit.
    QCoro::Task<ApiResult<QByteArray>> request(QString path, QByteArray method,
                                               std::optional<QJsonValue> body = std::nullopt,
                                               std::optional<qint64> answerLimit = std::nullopt) const;
    // The same with a body that is JSON text already, sent byte for byte.
    QCoro::Task<ApiResult<QByteArray>> requestJsonText(QString path, QByteArray method, QByteArray json,
                                                       std::optional<qint64> answerLimit = std::nullopt) const;

    // The same with a body too large to hold: JSON text read from the device (from its start,
    // size() bytes) as the connection takes it. The device is kept until the request ended.
    QCoro::Task<ApiResult<QByteArray>> requestFromDevice(QString path, QByteArray method, std::shared_ptr<QIODevice> json,
                                                         std::optional<qint64> answerLimit = std::nullopt) const;
    // A request whose successful answer goes to sink as it arrives, however long it is; the answer
    // of a failure is still read with the record limit for its text.
    QCoro::Task<ApiResult<void>> requestIntoSink(QString path, QByteArray method, std::optional<QJsonValue> body,
                                                 std::shared_ptr<AnswerSink> sink) const;

    // GET of a path whose answer decodes as T ("/health" as model::HealthResponse); the answer
    // may be as long as a record, or a list when T is one.
    template <typename T>
    QCoro::Task<ApiResult<T>> get(QString path) const
    {
        return decodedReply<T>(request(std::move(path), QByteArrayLiteral("GET"), std::nullopt,
                                       answerLimitFor<T>().value_or(engine::kRecordAnswerLimit)));
    }

private:
    // What a request carries besides its path, method and JSON text.
    struct Extras {
        std::shared_ptr<QIODevice> bodyDevice;
        std::shared_ptr<AnswerSink> sink;
    };
    QCoro::Task<ApiResult<QByteArray>> send(QString path, QByteArray method, std::optional<QByteArray> body,
                                            std::optional<qint64> answerLimit, Extras extras = {}) const;

    QPointer<QObject> m_client; // an ApiClient
    QPointer<QObject> m_owner;
    bool m_owned = false;
};

} // namespace olvane::api
