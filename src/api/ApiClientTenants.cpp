// Tenant administration: tenants, their keys and members, and wiping the engine's data.
#include "api/ApiClient.h"
#include "api/JsonBody.h"
#include "engine/Trim.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

namespace {

EnginePath tenantPath(const QString &tenantId)
{
    EnginePath path("/admin/tenants"_L1);
    path.segment(tenantId);
    return path;
}

QJsonObject tenantBody(const QString &name, const QString &slug, const QString &plan)
{
    return {{u"name"_s, name}, {u"slug"_s, slug}, {u"plan"_s, plan}};
}

} // namespace

QCoro::Task<ApiResult<QList<Tenant>>> ApiClient::tenants()
{
    return fetch<QList<Tenant>>(u"/admin/tenants"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<Tenant>> ApiClient::createTenant(QString name, QString slug, QString plan)
{
    return fetch<Tenant>(u"/admin/tenants"_s, QByteArrayLiteral("POST"), tenantBody(name, slug, plan));
}

QCoro::Task<ApiResult<Tenant>> ApiClient::updateTenant(QString tenantId, QString name, QString slug, QString plan)
{
    return fetch<Tenant>(tenantPath(tenantId).result(), QByteArrayLiteral("PATCH"), tenantBody(name, slug, plan));
}

QCoro::Task<ApiResult<void>> ApiClient::deleteTenant(QString tenantId)
{
    return perform(tenantPath(tenantId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<TenantUsage>> ApiClient::tenantUsage(QString tenantId)
{
    return fetch<TenantUsage>(tenantPath(tenantId).literal("/usage"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<ApiKeyMetadata>>> ApiClient::tenantKeys(QString tenantId)
{
    return fetch<QList<ApiKeyMetadata>>(tenantPath(tenantId).literal("/keys"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<CreatedApiKey>> ApiClient::createKey(QString tenantId, QString name, QString role,
                                                           std::optional<QString> userId)
{
    QJsonObject body{{u"name"_s, name}, {u"role"_s, role}};
    if (userId) {
        // A line break is part of the value.
        const QString id = engine::trimmed(*userId, engine::Trim::Blanks);
        if (!id.isEmpty())
            body.insert(u"user_id"_s, id);
    }
    return fetch<CreatedApiKey>(tenantPath(tenantId).literal("/keys"_L1).result(), QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<void>> ApiClient::revokeKey(QString tenantId, QString keyId)
{
    return perform(tenantPath(tenantId).literal("/keys"_L1).segment(keyId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<QList<ApiKeyLogEntry>>> ApiClient::keyLogs(QString tenantId, QString keyId, qint64 limit)
{
    return fetch<QList<ApiKeyLogEntry>>(
        tenantPath(tenantId).literal("/keys"_L1).segment(keyId).literal("/logs"_L1).queryInt("limit"_L1, limit).result(),
        QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<TenantMember>>> ApiClient::tenantMembers(QString tenantId)
{
    co_return unwrap(co_await fetch<TenantMembersResponse>(tenantPath(tenantId).literal("/members"_L1).result(), QByteArrayLiteral("GET")),
                     &TenantMembersResponse::members);
}

QCoro::Task<ApiResult<TenantMember>> ApiClient::upsertMember(QString tenantId, QString userId, QString role)
{
    return fetch<TenantMember>(tenantPath(tenantId).literal("/members"_L1).result(), QByteArrayLiteral("POST"),
                               QJsonObject{{u"user_id"_s, userId}, {u"role"_s, role}});
}

QCoro::Task<ApiResult<TenantMember>> ApiClient::updateMemberRole(QString tenantId, QString userId, QString role)
{
    return fetch<TenantMember>(tenantPath(tenantId).literal("/members"_L1).segment(userId).result(), QByteArrayLiteral("PATCH"),
                               QJsonObject{{u"role"_s, role}});
}

QCoro::Task<ApiResult<RemovedMemberResponse>> ApiClient::removeMember(QString tenantId, QString userId)
{
    return fetch<RemovedMemberResponse>(tenantPath(tenantId).literal("/members"_L1).segment(userId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<CreatedApiKey>> ApiClient::createMemberKey(QString tenantId, QString userId,
                                                                 std::optional<QString> name)
{
    QJsonObject body;
    insertPresent(body, u"name"_s, name);
    return fetch<CreatedApiKey>(
        tenantPath(tenantId).literal("/members"_L1).segment(userId).literal("/keys"_L1).result(), QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<qint64>> ApiClient::wipeAllData()
{
    return fetchMember<qint64>(u"/admin/wipe"_s, QByteArrayLiteral("POST"), "rowsRemoved"_L1);
}

} // namespace olvane::api
