#pragma once

#include "model/wire/Wire.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvane::model {

// One tenant of the engine. Identity: id.
struct Tenant {
    QString id;
    QString slug;
    QString name;
    QString plan;
    bool isActive = false;
    QString createdAt;

    bool operator==(const Tenant &) const = default;
};

OLVANE_WIRE_RECORD(Tenant, OLVANE_FIELD(id), OLVANE_FIELD(slug), OLVANE_FIELD(name),
                   OLVANE_FIELD(plan), OLVANE_FIELD(isActive), OLVANE_FIELD(createdAt))

// The usage counters of one tenant.
struct TenantUsage {
    qint64 nMemories = 0;
    qint64 nEntities = 0;
    qint64 nEvents = 0;
    qint64 storageBytes = 0;
};

OLVANE_WIRE_RECORD(TenantUsage, OLVANE_FIELD(nMemories), OLVANE_FIELD(nEntities),
                   OLVANE_FIELD(nEvents), OLVANE_FIELD(storageBytes))

// What may be shown about one API key: never the key itself. Identity: id.
struct ApiKeyMetadata {
    QString id;
    QString name;
    QString prefix;
    QString role;
    std::optional<QString> userId;
    QString createdAt;
    std::optional<QString> lastUsedAt;
    bool isActive = false;
};

OLVANE_WIRE_RECORD(ApiKeyMetadata, OLVANE_FIELD(id), OLVANE_FIELD(name), OLVANE_FIELD(prefix),
                   OLVANE_FIELD(role), OLVANE_FIELD(userId), OLVANE_FIELD(createdAt),
                   OLVANE_FIELD(lastUsedAt), OLVANE_FIELD(isActive))

// The answer to creating a key: the only time its whole text arrives.
struct CreatedApiKey {
    QString key;
    ApiKeyMetadata metadata;
};

OLVANE_WIRE_RECORD(CreatedApiKey, OLVANE_FIELD(key), OLVANE_FIELD(metadata))

// One member of a tenant. Identity: id.
struct TenantMember {
    QString id;
    QString userId;
    QString role;
    QString apiKeyRole;
    QString createdAt;
    qint64 activeKeys = 0;
};

OLVANE_WIRE_RECORD(TenantMember, OLVANE_FIELD(id), OLVANE_FIELD(userId), OLVANE_FIELD(role),
                   OLVANE_FIELD(apiKeyRole), OLVANE_FIELD(createdAt), OLVANE_FIELD(activeKeys))

struct TenantMembersResponse {
    QList<TenantMember> members;
};

OLVANE_WIRE_RECORD(TenantMembersResponse, OLVANE_FIELD(members))

// The answer to removing a member; the member's keys stay valid.
struct RemovedMemberResponse {
    bool removed = false;
    QString userId;
    qint64 activeKeysStillValid = 0;
};

OLVANE_WIRE_RECORD(RemovedMemberResponse, OLVANE_FIELD(removed), OLVANE_FIELD(userId),
                   OLVANE_FIELD(activeKeysStillValid))

// One request made with a key. Identity: id.
struct ApiKeyLogEntry {
    QString id;
    QString endpoint;
    QString method;
    QString ipHash;
    QString timestamp;
};

OLVANE_WIRE_RECORD(ApiKeyLogEntry, OLVANE_FIELD(id), OLVANE_FIELD(endpoint), OLVANE_FIELD(method),
                   OLVANE_FIELD(ipHash), OLVANE_FIELD(timestamp))

} // namespace olvane::model
