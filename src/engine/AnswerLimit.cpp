#include "engine/AnswerLimit.h"

#include <QByteArrayList>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace olvane::engine {

namespace {

constexpr char exceededProperty[] = "olvane.answerLimitExceeded";
// What Qt's network thread may hold unread; it waits for us beyond that, so a fast endless
// answer cannot flood the main thread with data to take.
// Small enough that neither Qt's buffers nor ours leave the allocator's fast path.
constexpr qint64 readAheadBytes = 64 * 1024;

// The body read so far, owned by its reply. Kept as the pieces that arrived and joined once at
// the end: appending to one growing array would copy megabytes per piece near the limit, and an
// answer cut off at the limit is then dropped without ever having been one large block.
class AnswerBuffer : public QObject
{
public:
    explicit AnswerBuffer(QNetworkReply *reply)
        : QObject(reply)
    {
        setObjectName(QStringLiteral("olvane.answerBuffer"));
    }
    QByteArrayList pieces;
    qint64 size = 0;
};

AnswerBuffer *bufferOf(const QNetworkReply &reply)
{
    return reply.findChild<AnswerBuffer *>(QStringLiteral("olvane.answerBuffer"), Qt::FindDirectChildrenOnly);
}

} // namespace

void limitAnswerSize(QNetworkReply *reply, qint64 limit)
{
    auto *buffer = new AnswerBuffer(reply);
    reply->setReadBufferSize(readAheadBytes);
    const auto stop = [reply, limit] {
        if (reply->property(exceededProperty).isValid())
            return;
        reply->setProperty(exceededProperty, limit);
        reply->abort();
    };
    const auto checkLength = [reply, limit, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            stop();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkLength);
    const auto take = [reply, buffer, limit, stop] {
        if (!reply->isOpen() || reply->property(exceededProperty).isValid())
            return;
        // Only what has arrived: read(n) sets aside n bytes first, whatever is there.
        for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
            if (buffer->size + available > limit) {
                buffer->pieces.clear();
                buffer->size = 0;
                stop();
                return;
            }
            QByteArray piece = reply->read(qMin(available, readAheadBytes));
            if (piece.isEmpty())
                return;
            buffer->size += piece.size();
            buffer->pieces.append(std::move(piece));
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, take);
    // Whatever came with the end is taken before the reply's owner looks at it.
    QObject::connect(reply, &QNetworkReply::finished, reply, take);
    // Set up once the answer had begun: what it announced and brought so far is looked at now.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        checkLength();
        take();
    }
}

QByteArray takeAnswer(QNetworkReply &reply)
{
    QByteArray body;
    if (AnswerBuffer *buffer = bufferOf(reply)) {
        if (buffer->pieces.size() == 1) {
            body = std::move(buffer->pieces.first());
        } else {
            body.reserve(buffer->size);
            for (const QByteArray &piece : std::as_const(buffer->pieces))
                body += piece;
        }
        buffer->pieces.clear();
        buffer->size = 0;
    }
    if (reply.isOpen())
        body += reply.readAll();
    return body;
}

std::optional<qint64> exceededAnswerLimit(const QNetworkReply &reply)
{
    const QVariant limit = reply.property(exceededProperty);
    if (!limit.isValid())
        return std::nullopt;
    return limit.toLongLong();
}

QString answerLimitText(qint64 limit)
{
    return QStringLiteral("%1 MB").arg(limit / (1024 * 1024));
}

} // namespace olvane::engine
