/*
 * Builds fake memories and the JSON the engine answers with on the memories endpoints, and
 * installs those answers on a test HTTP peer. Memory holds the fields tests vary. wire() turns one
 * into the engine's object and fills the fields tests never vary with fixed values; listJson() and
 * searchJson() wrap several as a plain list or as scored search results. serveList() and
 * serveAuthors() route the list and the author lookup, and targets() flattens recorded requests to
 * "METHOD target" strings so tests can compare what was sent.
 */
#pragma once

#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// Engine answers for the memories page's tests.
namespace olvane::memorytest {

struct Memory {
    // Only the id is required; content, evergreen, type and importance keep their defaults unless
    // a test sets them afterwards.
    Memory(QString id_, QString lifecycle_ = QStringLiteral("generated"), QStringList tags_ = {})
        : id(std::move(id_))
        , lifecycle(std::move(lifecycle_))
        , tags(std::move(tags_))
    {
    }

    QString id;
    QString lifecycle = QStringLiteral("generated");
    QStringList tags;
    QString content;
    bool evergreen = false;
    QString type = QStringLiteral("semantic");
    double importance = 0.5;
};

inline QJsonObject wire(const Memory &m)
{
    // An empty content is sent as "memory " plus the id, so m0 reads "memory m0"; space and
    // creation time are the same for every memory.
    return QJsonObject{{QStringLiteral("id"), m.id},
                       {QStringLiteral("content"), m.content.isEmpty() ? QStringLiteral("memory ") + m.id : m.content},
                       {QStringLiteral("memory_type"), m.type},
                       {QStringLiteral("lifecycle"), m.lifecycle},
                       {QStringLiteral("importance"), m.importance},
                       {QStringLiteral("evergreen"), m.evergreen},
                       {QStringLiteral("tags"), QJsonArray::fromStringList(m.tags)},
                       {QStringLiteral("space"), QStringLiteral("user")},
                       {QStringLiteral("created_at"), QStringLiteral("2026-12-12T10:00:00Z")}};
}

inline QByteArray listJson(const QList<Memory> &memories)
{
    QJsonArray array;
    for (const Memory &m : memories)
        array.append(wire(m));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline QByteArray searchJson(const QList<Memory> &memories)
{
    QJsonArray results;
    // Each hit gets the same score 0.9 and stage "vector", so result order is exactly the list's
    // order.
    for (const Memory &m : memories)
        results.append(QJsonObject{{QStringLiteral("memory"), wire(m)}, {QStringLiteral("score"), 0.9}, {QStringLiteral("stage"), QStringLiteral("vector")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson(QJsonDocument::Compact);
}

// Memories "<prefix>0" ... with the given lifecycle.
inline QList<Memory> numbered(int count, const QString &prefix = QStringLiteral("m"), const QString &lifecycle = QStringLiteral("generated"))
{
    QList<Memory> memories;
    // E.g. numbered(3) gives ids m0, m1 and m2, all with the given lifecycle and no tags.
    for (int i = 0; i < count; ++i)
        memories.append(Memory{prefix + QString::number(i), lifecycle});
    return memories;
}

// The author lookup answers "user:<id>" for every id asked for.
inline void serveAuthors(test::HttpPeer &peer)
{
    peer.route("POST", "/v1/memories/authors/lookup", [](const test::HttpRequest &request) {
        QJsonObject authors;
        // A body of {"memory_ids":["m0","m1"]} yields {"authors":{"m0":"user:m0","m1":"user:m1"}};
        // a body that isn't a JSON object or lacks the key yields an empty authors object.
        for (const QJsonValue &id : QJsonDocument::fromJson(request.body).object().value(QStringLiteral("memory_ids")).toArray())
            authors.insert(id.toString(), QStringLiteral("user:") + id.toString());
        return test::HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("authors"), authors}}).toJson(QJsonDocument::Compact));
    });
}

inline void serveList(test::HttpPeer &peer, const QList<Memory> &memories)
{
    peer.route("GET", "/v1/memories", test::HttpResponse::json(listJson(memories)));
}

inline QStringList targets(const QList<test::HttpRequest> &requests)
{
    QStringList out;
    for (const test::HttpRequest &r : requests)
        out.append(QString::fromLatin1(r.method + ' ' + r.target));
    return out;
}

} // namespace olvane::memorytest
