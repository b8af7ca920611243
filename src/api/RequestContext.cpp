#include "api/RequestContext.h"

namespace olvane::api {

RequestContext::RequestContext(ApiClient *client, QObject *owner)
    : m_client(client)
    , m_owner(owner)
    , m_hasOwner(owner != nullptr)
{
}

bool RequestContext::cancelled() const
{
    return !m_client || (m_hasOwner && !m_owner);
}

QCoro::Task<ApiResult<QByteArray>> RequestContext::request(QString path, QByteArray method, std::optional<QJsonValue> body) const
{
    return call([&](ApiClient &client) { return client.request(std::move(path), std::move(method), std::move(body)); });
}

} // namespace olvane::api
