/*
 * Builds the engine's JSON answers for the audit trail tests: change deltas, commit objects,
 * structural diffs and memory records, each returned as a QJsonObject or as compact JSON bytes
 * ready to hand to a fake HTTP route. CommitFixture holds one commit's fields with defaults, so a
 * test names only what it varies. wire turns a fixture into the engine's object and commitsJson
 * wraps a list of them in order. group and diffJson build the diff answer, with the flat changes
 * list derived from the groups. showsText lets tests look for text on screen.
 */
#pragma once

#include "pages/ShownTexts.h"
#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <optional>

// Engine answers for the audit trail's tests, in the engine's wire form.
namespace olvane::audittest {

// Starts from extra and then sets op and memory_id, so those two keys replace any same-named keys
// in extra; change("delete", "m1") gives {op: "delete", memory_id: "m1"}.
inline QJsonObject change(const QString &op, const QString &memoryId, const QJsonObject &extra = {})
{
    QJsonObject delta = extra;
    delta.insert(QStringLiteral("op"), op);
    delta.insert(QStringLiteral("memory_id"), memoryId);
    return delta;
}

// An aggregate, so tests brace-initialise it positionally in this field order (hash, message,
// changes, parents, ...) and leave the rest at their defaults.
struct CommitFixture {
    QString hash;
    QString message;
    QJsonArray changes;
    QStringList parents;
    QString authorType = QStringLiteral("agent");
    // An empty optional leaves the author object without an id key. An optional holding an empty
    // string still writes an id key with an empty value.
    std::optional<QString> authorId = QStringLiteral("mcp");
    QString space = QStringLiteral("user");
    QString timestamp = QStringLiteral("2026-12-13T04:10:00Z");
};

// Renames fields to the engine's keys: parents go out as parent_hashes, and the author is nested
// as {type, id}.
inline QJsonObject wire(const CommitFixture &c)
{
    QJsonObject author{{QStringLiteral("type"), c.authorType}};
    if (c.authorId)
        author.insert(QStringLiteral("id"), *c.authorId);
    return {{QStringLiteral("hash"), c.hash},
            {QStringLiteral("parent_hashes"), QJsonArray::fromStringList(c.parents)},
            {QStringLiteral("author"), author},
            {QStringLiteral("timestamp"), c.timestamp},
            {QStringLiteral("message"), c.message},
            {QStringLiteral("changes"), c.changes},
            {QStringLiteral("space"), c.space}};
}

// Keeps the input order, so the first fixture is the first element in the answer.
inline QByteArray commitsJson(const QList<CommitFixture> &commits)
{
    QJsonArray list;
    for (const CommitFixture &c : commits)
        list.append(wire(c));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

inline QJsonObject group(const QString &memoryId, const QString &netStatus, const QJsonArray &deltas)
{
    return {{QStringLiteral("memory_id"), memoryId}, {QStringLiteral("net_status"), netStatus},
            {QStringLiteral("deltas"), deltas}};
}

// The top-level changes array is every group's deltas concatenated in group order, so it always
// agrees with by_memory. Groups holding 2 and 1 deltas give 3 changes, and no groups give two
// empty arrays. from_hash and to_hash are fixed and do not follow the hashes a test sends.
inline QByteArray diffJson(qint64 commitCount, const QJsonArray &groups)
{
    QJsonArray flat;
    for (const QJsonValue &g : groups) {
        for (const QJsonValue &d : g.toObject().value(QStringLiteral("deltas")).toArray())
            flat.append(d);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("from_hash"), QStringLiteral("a1")},
                                     {QStringLiteral("to_hash"), QStringLiteral("b2")},
                                     {QStringLiteral("commit_count"), commitCount},
                                     {QStringLiteral("changes"), flat},
                                     {QStringLiteral("by_memory"), groups}})
        .toJson(QJsonDocument::Compact);
}

// Only id, content, type, space and creation time vary; every record is otherwise active, untagged
// and not evergreen.
inline QJsonObject memory(const QString &id, const QString &content, const QString &type = QStringLiteral("semantic"),
                          const QString &space = QStringLiteral("user"),
                          const QString &createdAt = QStringLiteral("2026-03-05T09:08:09Z"))
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("content"), content},
            {QStringLiteral("memory_type"), type}, {QStringLiteral("lifecycle"), QStringLiteral("active")},
            {QStringLiteral("importance"), 0.5},  {QStringLiteral("evergreen"), false},
            {QStringLiteral("tags"), QJsonArray()}, {QStringLiteral("space"), space},
            {QStringLiteral("created_at"), createdAt}};
}

// A bare top-level array, the shape the time-travel route answers with in these tests.
inline QByteArray listJson(const QJsonArray &items)
{
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// Whether a visible label or reading view under root shows text.
inline bool showsText(const QWidget *root, const QString &text)
{
    return pagetest::shownTexts(root).contains(text);
}

} // namespace olvane::audittest
