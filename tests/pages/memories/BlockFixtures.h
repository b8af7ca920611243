/*
 * Builds memory blocks with fixed values and the JSON the engine sends for them, so block page
 * tests can feed a test HTTP peer. A block made by block() goes through wire() into the engine's
 * snake_case object. json() and listJson() serialise one block or a list compactly, and
 * serveBlocks() installs such a list as the answer to GET /v1/blocks.
 */
#pragma once

#include "model/MemoryBlockRecords.h"
#include "model/wire/Wire.h"
#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Engine answers for the memory blocks page's tests.
namespace olvane::blocktest {

// Gives an evergreen, enabled block whose id is "id-" plus the name, with fixed created and
// updated stamps and no source path; e.g. block("facts", 1) has id "id-facts", kind "custom" and
// empty content.
inline model::MemoryBlock block(const QString &name, qint64 position, const QString &content = QString(),
                                const QString &kind = QStringLiteral("custom"))
{
    model::MemoryBlock b;
    b.id = QStringLiteral("id-") + name;
    b.name = name;
    b.kind = kind;
    b.content = content;
    b.evergreen = true;
    b.position = position;
    b.enabled = true;
    b.createdAt = QStringLiteral("2026-12-01T09:00:00Z");
    b.updatedAt = QStringLiteral("2026-12-12T09:30:00Z");
    return b;
}

inline QJsonObject wire(const model::MemoryBlock &b)
{
    QJsonObject o{{QStringLiteral("id"), b.id},
                  {QStringLiteral("name"), b.name},
                  {QStringLiteral("kind"), b.kind},
                  {QStringLiteral("content"), b.content},
                  {QStringLiteral("evergreen"), b.evergreen},
                  {QStringLiteral("position"), b.position},
                  {QStringLiteral("enabled"), b.enabled},
                  {QStringLiteral("created_at"), b.createdAt},
                  {QStringLiteral("updated_at"), b.updatedAt}};
    // source_path is left out entirely when the block has none, so an unset path and an empty one
    // differ on the wire.
    if (b.sourcePath)
        o.insert(QStringLiteral("source_path"), *b.sourcePath);
    return o;
}

inline QByteArray json(const model::MemoryBlock &b)
{
    return QJsonDocument(wire(b)).toJson(QJsonDocument::Compact);
}

inline QByteArray listJson(const QList<model::MemoryBlock> &blocks)
{
    QJsonArray array;
    for (const auto &b : blocks)
        array.append(wire(b));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline void serveBlocks(test::HttpPeer &peer, const QList<model::MemoryBlock> &blocks)
{
    // Every GET of the list answers with these blocks, in the order given.
    peer.route("GET", "/v1/blocks", test::HttpResponse::json(listJson(blocks)));
}

// The four canonical blocks as a seeded engine lists them.
inline QList<model::MemoryBlock> canonicalBlocks()
{
    // Positions run 0 to 3 and each kind equals the name; persona is the one block with empty
    // content.
    return {block(QStringLiteral("soul"), 0, QStringLiteral("Curious, direct, kind. Answers first, explains after."), QStringLiteral("soul")),
            block(QStringLiteral("facts"), 1, QStringLiteral("Lives in Lisbon. Works on the billing service."), QStringLiteral("facts")),
            block(QStringLiteral("persona"), 2, QString(), QStringLiteral("persona")),
            block(QStringLiteral("project"), 3, QStringLiteral("Olvane desktop: Qt 6, C++20, Debian 12."), QStringLiteral("project"))};
}

} // namespace olvane::blocktest
