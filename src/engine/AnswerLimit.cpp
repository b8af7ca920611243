#include "engine/AnswerLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace olvane::engine {

namespace {

constexpr char exceededProperty[] = "olvane.answerLimitExceeded";
// What Qt's network thread may hold unread; it waits for us beyond that, so a fast endless
// answer cannot flood the main thread with data to take.
constexpr qint64 readAheadBytes = 256 * 1024;

// The body read so far, owned by its reply.
class AnswerBuffer : public QObject
{
public:
    explicit AnswerBuffer(QNetworkReply *reply)
        : QObject(reply)
    {
        setObjectName(QStringLiteral("olvane.answerBuffer"));
    }
    QByteArray body;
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
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            stop();
    });
    const auto take = [reply, buffer, limit, stop] {
        if (!reply->isOpen() || reply->property(exceededProperty).isValid())
            return;
        buffer->body += reply->read(limit + 1 - buffer->body.size());
        if (buffer->body.size() > limit) {
            buffer->body.clear();
            stop();
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, take);
    // Whatever came with the end is taken before the reply's owner looks at it.
    QObject::connect(reply, &QNetworkReply::finished, reply, take);
}

QByteArray takeAnswer(QNetworkReply &reply)
{
    AnswerBuffer *buffer = bufferOf(reply);
    QByteArray body = buffer ? std::exchange(buffer->body, QByteArray()) : QByteArray();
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
