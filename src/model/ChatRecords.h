#pragma once

// The local chat history. Not engine records: the conversation file stores them with plain
// keys (the field names), identifiers as upper-case UUID text and times as seconds since
// 2001-01-01 00:00:00 UTC.

#include "model/MemoryRecords.h"
#include "model/wire/Wire.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace olvane::model {

// A point in time held as the seconds since 2001-01-01 00:00:00 UTC, with their fraction,
// exactly as stored.
struct ReferenceDate {
    double secondsSinceReference = 0;

    static ReferenceDate now();
    static ReferenceDate fromDateTime(const QDateTime &time);
    QDateTime toDateTime() const;

    bool operator==(const ReferenceDate &) const = default;
};

size_t qHash(const ReferenceDate &date, size_t seed = 0);

namespace wire {

// The 36-character 8-4-4-4-12 form; read in either case, written in upper case.
template <>
struct Codec<QUuid> {
    static bool decode(DecodeContext &ctx, QUuid &out);
    static QJsonValue encode(const QUuid &id, KeyStyle);
};

template <>
struct Codec<ReferenceDate> {
    static bool decode(DecodeContext &ctx, ReferenceDate &out)
    {
        return Codec<double>::decode(ctx, out.secondsSinceReference);
    }
    static QJsonValue encode(const ReferenceDate &date, KeyStyle)
    {
        return date.secondsSinceReference;
    }
};

} // namespace wire

// One message of a chat. Identity: id.
struct ChatTurn {
    QUuid id;
    // "user" or "assistant"; set when the turn is made.
    QString role;
    QString content;
    // True while an assistant reply is still awaited; saved and read back as it was.
    bool isStreaming = false;
    QList<MemoryUnit> sources;
    std::optional<QString> memoryNote;
    ReferenceDate createdAt;

    // A fresh turn with a random id and the current time.
    static ChatTurn make(const QString &role, const QString &content);

    bool operator==(const ChatTurn &) const = default;
};

OLVANE_WIRE_RECORD(ChatTurn, OLVANE_FIELD(id), OLVANE_FIELD(role), OLVANE_FIELD(content),
                   OLVANE_FIELD(isStreaming), OLVANE_FIELD(sources), OLVANE_FIELD(memoryNote),
                   OLVANE_FIELD(createdAt))

// One chat with its turns, oldest first. Identity: id.
struct Conversation {
    QUuid id;
    QString title;
    QList<ChatTurn> turns;
    ReferenceDate createdAt;
    ReferenceDate updatedAt;

    // A fresh, empty conversation with a random id, made and changed now.
    static Conversation make(const QString &title);

    bool operator==(const Conversation &) const = default;
};

OLVANE_WIRE_RECORD(Conversation, OLVANE_FIELD(id), OLVANE_FIELD(title), OLVANE_FIELD(turns),
                   OLVANE_FIELD(createdAt), OLVANE_FIELD(updatedAt))


} // namespace olvane::model
