// Tenant administration: tenants, their keys and members, and wiping the engine's data.
#include "api/TenantsApi.h"

#include "api/JsonBody.h"
#include "engine/Trim.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;
using namespace olvane::model;

namespace {

// Builds "/admin/tenants" with the tenant id as one more segment. Each per-tenant call below
// extends this path with literals, further segments or query values.
EnginePath tenantPath(const QString &tenantId)
{
    EnginePath path("/admin/tenants"_L1);
    path.segment(tenantId);
    return path;
}

// Create and update share this body, so an update always sends name, slug and plan together, even
// the ones that have not changed.
QJsonObject tenantBody(const QString &name, const QString &slug, const QString &plan)
{
    return {{u"name"_s, name}, {u"slug"_s, slug}, {u"plan"_s, plan}};
}

} // namespace

QCoro::Task<ApiResult<QList<Tenant>>> TenantsApi::tenants() const
{
    return fetch<QList<Tenant>>(u"/admin/tenants"_s, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<Tenant>> TenantsApi::createTenant(QString name, QString slug, QString plan) const
{
    return fetch<Tenant>(u"/admin/tenants"_s, QByteArrayLiteral("POST"), tenantBody(name, slug, plan));
}

QCoro::Task<ApiResult<Tenant>> TenantsApi::updateTenant(QString tenantId, QString name, QString slug, QString plan) const
{
    // PATCH with the full three-field body, decoded into the updated Tenant.
    return fetch<Tenant>(tenantPath(tenantId).result(), QByteArrayLiteral("PATCH"), tenantBody(name, slug, plan));
}

QCoro::Task<ApiResult<void>> TenantsApi::deleteTenant(QString tenantId) const
{
    // perform() is used where no answer body is decoded, so the result is ApiResult<void>.
    return perform(tenantPath(tenantId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<TenantUsage>> TenantsApi::tenantUsage(QString tenantId) const
{
    return fetch<TenantUsage>(tenantPath(tenantId).literal("/usage"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<ApiKeyMetadata>>> TenantsApi::tenantKeys(QString tenantId) const
{
    return fetch<QList<ApiKeyMetadata>>(tenantPath(tenantId).literal("/keys"_L1).result(), QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<CreatedApiKey>> TenantsApi::createKey(QString tenantId, QString name, QString role,
                                                           std::optional<QString> userId) const
{
    // name and role are always sent; user_id is added only under the condition below.
    QJsonObject body{{u"name"_s, name}, {u"role"_s, role}};
    if (userId) {
        // A line break is part of the value.
        const QString id = engine::trimmed(*userId, engine::Trim::Blanks);
        // Trimming only blanks means "  u1  " sends "u1", while an id that is blank after trimming
        // sends no user_id at all.
        if (!id.isEmpty())
            body.insert(u"user_id"_s, id);
    }
    return fetch<CreatedApiKey>(tenantPath(tenantId).literal("/keys"_L1).result(), QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<void>> TenantsApi::revokeKey(QString tenantId, QString keyId) const
{
    // The key id is its own segment after "/keys", the same path shape that keyLogs() extends with
    // "/logs".
    return perform(tenantPath(tenantId).literal("/keys"_L1).segment(keyId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<QList<ApiKeyLogEntry>>> TenantsApi::keyLogs(QString tenantId, QString keyId, qint64 limit) const
{
    // The limit is sent as a query value named "limit" on the key's logs path.
    return fetch<QList<ApiKeyLogEntry>>(
        tenantPath(tenantId).literal("/keys"_L1).segment(keyId).literal("/logs"_L1).queryInt("limit"_L1, limit).result(),
        QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<QList<TenantMember>>> TenantsApi::tenantMembers(QString tenantId) const
{
    // The endpoint answers with a TenantMembersResponse record. unwrapped() is given its members
    // field, and the task's result is that list.
    return unwrapped(fetch<TenantMembersResponse>(tenantPath(tenantId).literal("/members"_L1).result(), QByteArrayLiteral("GET")),
                     &TenantMembersResponse::members);
}

QCoro::Task<ApiResult<TenantMember>> TenantsApi::upsertMember(QString tenantId, QString userId, QString role) const
{
    // Here the user id goes in the body, while updateMemberRole() and removeMember() put it in the
    // path.
    return fetch<TenantMember>(tenantPath(tenantId).literal("/members"_L1).result(), QByteArrayLiteral("POST"),
                               QJsonObject{{u"user_id"_s, userId}, {u"role"_s, role}});
}

QCoro::Task<ApiResult<TenantMember>> TenantsApi::updateMemberRole(QString tenantId, QString userId, QString role) const
{
    return fetch<TenantMember>(tenantPath(tenantId).literal("/members"_L1).segment(userId).result(), QByteArrayLiteral("PATCH"),
                               QJsonObject{{u"role"_s, role}});
}

QCoro::Task<ApiResult<RemovedMemberResponse>> TenantsApi::removeMember(QString tenantId, QString userId) const
{
    // Unlike deleteTenant() and revokeKey(), this DELETE decodes an answer body, a
    // RemovedMemberResponse.
    return fetch<RemovedMemberResponse>(tenantPath(tenantId).literal("/members"_L1).segment(userId).result(), QByteArrayLiteral("DELETE"));
}

QCoro::Task<ApiResult<CreatedApiKey>> TenantsApi::createMemberKey(QString tenantId, QString userId,
                                                                 std::optional<QString> name) const
{
    QJsonObject body;
    insertPresent(body, u"name"_s, name);
    return fetch<CreatedApiKey>(
        tenantPath(tenantId).literal("/members"_L1).segment(userId).literal("/keys"_L1).result(), QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<qint64>> TenantsApi::wipeAllData() const
{
    // Only the "rowsRemoved" member of the answer is read, and it becomes the count returned.
    return fetchMember<qint64>(u"/admin/wipe"_s, QByteArrayLiteral("POST"), "rowsRemoved"_L1);
}

} // namespace olvane::api
