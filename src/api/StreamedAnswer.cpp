#include "api/StreamedAnswer.h"

#include "engine/AnswerLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>

#include <QCoro/QCoroTimer>

namespace olvane::api {

namespace {

// What Qt's network thread may hold unread before it waits for us, and the most handed on at once.
constexpr qint64 pieceBytes = 64 * 1024;
// The most handed on before the event loop has its turn again: Qt may have gathered megabytes
// before its limit held, and the window must not wait for all of them.
constexpr qint64 bytesPerTurn = 1024 * 1024;

} // namespace

StreamedAnswer::StreamedAnswer(QNetworkReply *reply, std::shared_ptr<AnswerSink> sink, qint64 otherLimit)
    : QObject(reply)
    , m_reply(reply)
    , m_sink(std::move(sink))
    , m_otherLimit(otherLimit)
{
    reply->setReadBufferSize(pieceBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &StreamedAnswer::decide);
    connect(reply, &QIODevice::readyRead, this, [this] {
        decide();
        pump();
    });
    connect(m_sink.get(), &AnswerSink::roomAvailable, this, [this] {
        if (const std::coroutine_handle<> waiter = std::exchange(m_roomWaiter, {}))
            waiter.resume(); // drain() pumps
        else
            pump();
    });
}

// drain() waits for room through the sink's own connection above. Not qCoro(roomAvailable): the
// sink tells of room once per piece written, and a second queued emission would reach an awaiter
// the first had already resumed and freed.
struct StreamedAnswer::RoomAwaiter {
    StreamedAnswer *answer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { answer->m_roomWaiter = waiter; }
    void await_resume() const noexcept { }
};

StreamedAnswer::~StreamedAnswer()
{
    // A drain still waiting learns, on the next turn, that the answer is gone.
    if (const std::coroutine_handle<> waiter = std::exchange(m_roomWaiter, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void StreamedAnswer::decide()
{
    if (m_decided)
        return;
    m_decided = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        engine::limitAnswerSize(m_reply, m_otherLimit);
        return;
    }
    m_streaming = true;
    // Qt 6.4 forgets the limit set at sending once a request's body has gone, and would then take
    // the whole answer into memory however little of it is read: set again, it holds.
    m_reply->setReadBufferSize(pieceBytes);
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        m_announced = length.toLongLong();
    m_sink->begin(m_announced);
}

void StreamedAnswer::pump()
{
    if (!m_streaming || m_refusal || !m_reply->isOpen())
        return;
    for (qint64 taken = 0; m_sink->hasRoom();) {
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (taken >= bytesPerTurn) {
            if (!m_turnQueued) {
                m_turnQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_turnQueued = false;
                        pump();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        QByteArray piece = m_reply->read(qMin(available, pieceBytes));
        if (piece.isEmpty())
            return;
        taken += piece.size();
        m_delivered += piece.size();
        if (!m_sink->write(std::move(piece))) {
            m_refusal = m_sink->failure();
            m_reply->abort();
            return;
        }
    }
}

QCoro::Task<bool> StreamedAnswer::drain()
{
    const QPointer<StreamedAnswer> self(this);
    for (;;) {
        pump();
        if (m_refusal)
            co_return false;
        if (!m_reply->isOpen() || m_reply->bytesAvailable() <= 0)
            co_return true;
        // Either the sink is full, or this turn's share was handed on.
        if (m_sink->hasRoom())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        else {
            const RoomAwaiter room{this};
            co_await room;
        }
        if (!self)
            co_return false;
    }
}

} // namespace olvane::api
