/*
 * Declares the tenant administration calls on top of EndpointArea. They list, create, update and
 * delete tenants, read usage, manage API keys and their logs, manage members and the members'
 * keys, and wipe data. Each call is const and returns a QCoro task of an ApiResult.
 */
#pragma once

#include "api/EndpointArea.h"
#include "model/TenantRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// Tenant administration: tenants, their keys and members, and wiping the engine's data.
class TenantsApi : public EndpointArea
{
public:
    // Moves the request context into EndpointArea, through which every call is made.
    explicit TenantsApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    QCoro::Task<ApiResult<QList<model::Tenant>>> tenants() const;
    QCoro::Task<ApiResult<model::Tenant>> createTenant(QString name, QString slug, QString plan) const;
    QCoro::Task<ApiResult<model::Tenant>> updateTenant(QString tenantId, QString name, QString slug, QString plan) const;
    // Yields nothing on success, because no answer body is decoded.
    QCoro::Task<ApiResult<void>> deleteTenant(QString tenantId) const;
    QCoro::Task<ApiResult<model::TenantUsage>> tenantUsage(QString tenantId) const;
    QCoro::Task<ApiResult<QList<model::ApiKeyMetadata>>> tenantKeys(QString tenantId) const;
    // userId is trimmed of spaces and tabs; blank or none sends no "user_id".
    QCoro::Task<ApiResult<model::CreatedApiKey>> createKey(QString tenantId, QString name, QString role,
                                                           std::optional<QString> userId) const;
    QCoro::Task<ApiResult<void>> revokeKey(QString tenantId, QString keyId) const;
    QCoro::Task<ApiResult<QList<model::ApiKeyLogEntry>>> keyLogs(QString tenantId, QString keyId, qint64 limit) const;
    QCoro::Task<ApiResult<QList<model::TenantMember>>> tenantMembers(QString tenantId) const;
    // The user id travels in the request body; the two calls below put it in the path instead.
    QCoro::Task<ApiResult<model::TenantMember>> upsertMember(QString tenantId, QString userId, QString role) const;
    QCoro::Task<ApiResult<model::TenantMember>> updateMemberRole(QString tenantId, QString userId, QString role) const;
    QCoro::Task<ApiResult<model::RemovedMemberResponse>> removeMember(QString tenantId, QString userId) const;
    // A missing name is handed on as missing; no default name is made up here.
    QCoro::Task<ApiResult<model::CreatedApiKey>> createMemberKey(QString tenantId, QString userId,
                                                                 std::optional<QString> name) const;
    QCoro::Task<ApiResult<qint64>> wipeAllData() const; // the rows removed
};

} // namespace olvane::api
