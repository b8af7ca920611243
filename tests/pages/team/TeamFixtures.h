/*
 * Builders of JSON objects in the shape the engine sends tenants, usage, members, keys, log
 * entries, profiles and traits, plus helpers that turn them into compact bodies and read a
 * request's body back. Fields the tests do not vary, such as timestamps and roles, are fixed, so a
 * test passes only what matters to it.
 */
#pragma once

#include "pages/PageFakes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Engine records as the engine sends them, for the team pages' tests.
namespace olvane::teamtest {

using namespace Qt::Literals::StringLiterals;


// The tenant is always active and its plan is "pro" unless one is given.
inline QJsonObject tenant(const QString &id, const QString &name, const QString &slug, const QString &plan = QStringLiteral("pro"))
{
    return {{u"id"_s, id}, {u"slug"_s, slug}, {u"name"_s, name}, {u"plan"_s, plan}, {u"is_active"_s, true},
            {u"created_at"_s, u"2026-11-02T09:00:00Z"_s}};
}

inline QJsonObject usage(qint64 memories, qint64 entities, qint64 events, qint64 bytes)
{
    return {{u"n_memories"_s, memories}, {u"n_entities"_s, entities}, {u"n_events"_s, events}, {u"storage_bytes"_s, bytes}};
}

// The member's id is "m-" followed by the user id, and its key role is always read_write.
inline QJsonObject member(const QString &userId, const QString &role, qint64 activeKeys)
{
    return {{u"id"_s, u"m-"_s + userId}, {u"user_id"_s, userId}, {u"role"_s, role}, {u"api_key_role"_s, u"read_write"_s},
            {u"created_at"_s, u"2026-11-02T09:00:00Z"_s}, {u"active_keys"_s, activeKeys}};
}

// The prefix is "olv_" plus up to the first four characters of the id, for example "abcdef" gives
// "olv_abcd". user_id is added only for a non-null string, so the default leaves it out, while an
// empty but non-null string would add it.
inline QJsonObject key(const QString &id, const QString &name, bool active = true, const QString &userId = {})
{
    QJsonObject k{{u"id"_s, id}, {u"name"_s, name}, {u"prefix"_s, u"olv_"_s + id.left(4)}, {u"role"_s, u"read_write"_s},
                  {u"created_at"_s, u"2026-11-02T09:00:00Z"_s}, {u"is_active"_s, active}};
    if (!userId.isNull())
        k.insert(u"user_id"_s, userId);
    return k;
}

// A key creation answer: the key text plus metadata built by key() with the name "minted".
inline QJsonObject createdKey(const QString &text, const QString &id = QStringLiteral("k-new"))
{
    return {{u"key"_s, text}, {u"metadata"_s, key(id, QStringLiteral("minted"))}};
}

inline QJsonObject logEntry(const QString &id, const QString &method, const QString &endpoint)
{
    return {{u"id"_s, id}, {u"endpoint"_s, endpoint}, {u"method"_s, method}, {u"ip_hash"_s, u"ab12"_s}, {u"timestamp"_s, u"2026-12-12T11:55:00Z"_s}};
}

// The tenant id is fixed at "t-1"; traits default to an empty object and sessions to 3.
inline QJsonObject profile(const QString &userId, const QJsonObject &traits = {}, qint64 sessions = 3)
{
    return {{u"user_id"_s, userId}, {u"tenant_id"_s, u"t-1"_s}, {u"traits"_s, traits}, {u"last_seen"_s, u"2026-12-12T11:00:00Z"_s},
            {u"session_count"_s, sessions}};
}

// The source is "explicit" unless one is given.
inline QJsonObject trait(const QString &id, const QString &key, const QString &value, double confidence,
                         const QString &source = QStringLiteral("explicit"))
{
    return {{u"id"_s, id}, {u"key"_s, key}, {u"value"_s, value}, {u"confidence"_s, confidence}, {u"source"_s, source},
            {u"created_at"_s, u"2026-12-01T10:00:00Z"_s}};
}

// Compact encoding keeps the body on one line, in the form the peer serves it.
inline QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object yields an empty object.
inline QJsonObject bodyOf(const test::HttpRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace olvane::teamtest
