/*
 * Converts chat times to and from seconds since 2001-01-01 UTC, makes fresh turns and
 * conversations, and reads and writes UUIDs as text. fromDateTime divides milliseconds by 1000,
 * and toDateTime rounds back to milliseconds.
 */
#include "model/ChatRecords.h"


#include <cmath>

namespace olvane::model {

namespace {

// Built once, on first use, and shared by every conversion.
const QDateTime &referenceTime()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// Checks the 8-4-4-4-12 shape: hyphens at indexes 8, 13, 18 and 23, and hex digits of either case
// everywhere else. Braces or any other length fail.
bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

ReferenceDate ReferenceDate::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

ReferenceDate ReferenceDate::fromDateTime(const QDateTime &time)
{
    return {double(referenceTime().msecsTo(time)) / 1000.0};
}

QDateTime ReferenceDate::toDateTime() const
{
    // Rounds to whole milliseconds, so 1.2345 seconds gives 1235 ms.
    return referenceTime().addMSecs(qint64(std::llround(secondsSinceReference * 1000.0)));
}

size_t qHash(const ReferenceDate &date, size_t seed)
{
    // Folds -0.0 into 0.0 so that the two, which compare equal, hash alike.
    return ::qHash(date.secondsSinceReference == 0.0 ? 0.0 : date.secondsSinceReference, seed);
}

ChatTurn ChatTurn::make(const QString &role, const QString &content)
{
    ChatTurn turn;
    turn.id = QUuid::createUuid();
    turn.role = role;
    turn.content = content;
    turn.createdAt = ReferenceDate::now();
    return turn;
}

Conversation Conversation::make(const QString &title)
{
    Conversation conversation;
    conversation.id = QUuid::createUuid();
    conversation.title = title;
    conversation.createdAt = ReferenceDate::now();
    conversation.updatedAt = conversation.createdAt;
    return conversation;
}

bool wire::Codec<QUuid>::decode(DecodeContext &ctx, QUuid &out)
{
    QString text;
    if (!Codec<QString>::decode(ctx, text))
        return false;
    // Anything but the bare form becomes an InvalidValue error instead of a null UUID.
    if (!isUuidText(text))
        return ctx.invalid(DecodeError::Kind::InvalidValue, QStringLiteral("expected a UUID"));
    out = QUuid::fromString(text);
    return true;
}

QJsonValue wire::Codec<QUuid>::encode(const QUuid &id, KeyStyle)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace olvane::model
