#pragma once

#include "api/ApiClient.h"
#include "api/ApiResult.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace olvane::api {

// Who a request belongs to. A page keeps one (owner = the page's state object) and passes it to
// every endpoint call. When the owner is destroyed, its requests in flight end Cancelled (reply
// aborted). A default owner of nullptr means "the application".
class RequestContext
{
public:
    RequestContext() = default;
    RequestContext(ApiClient *client, QObject *owner = nullptr);

    ApiClient *client() const { return m_client; }
    QObject *owner() const { return m_owner; }
    // True when an owner was given and is gone, or the client is gone: nothing more may be sent.
    bool cancelled() const;

    // path already encoded (EnginePath); body sent as JSON; a cancelled context sends nothing and
    // completes with ApiError kind Cancelled.
    QCoro::Task<ApiResult<QByteArray>> request(QString path, QByteArray method, std::optional<QJsonValue> body = std::nullopt) const;
    template<typename T>
    QCoro::Task<ApiResult<T>> get(QString path) const
    {
        return call([path = std::move(path)](ApiClient &client) { return client.get<T>(path); });
    }

    // Runs one endpoint of the client on behalf of the owner.
    template<typename Call>
    auto call(Call endpoint) const -> decltype(endpoint(std::declval<ApiClient &>()))
    {
        using Task = decltype(endpoint(std::declval<ApiClient &>()));
        if (cancelled())
            return cancelledTask<Task>();
        const EngineTransport::OwnerScope scope(m_owner);
        return endpoint(*m_client);
    }

private:
    template<typename Task>
    static Task cancelledTask()
    {
        co_return ApiError(ApiError::Kind::Cancelled, QStringLiteral("The request was cancelled."));
    }

    QPointer<ApiClient> m_client;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

} // namespace olvane::api
