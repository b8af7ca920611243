#pragma once

#include "api/AnswerSink.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>

class QNetworkReply;

namespace olvane::api {

// Reads the reply of a request whose successful answer goes to a sink. Once the status is in, a
// success (2xx) is handed to the sink piece by piece as it arrives, however long, and nothing more
// is read while the sink has no room, so the server waits instead of memory filling up; any other
// answer (a failure's text, a redirect) is read as engine::limitAnswerSize() reads it, with
// otherLimit. A child of the reply.
class StreamedAnswer : public QObject
{
public:
    StreamedAnswer(QNetworkReply *reply, std::shared_ptr<AnswerSink> sink, qint64 otherLimit);
    ~StreamedAnswer() override;

    // The answer is a success going to the sink.
    bool isStreaming() const { return m_streaming; }
    // Why the sink refused a piece, when it did (the reply was then aborted).
    const std::optional<QString> &refusal() const { return m_refusal; }
    qint64 delivered() const { return m_delivered; }
    std::optional<qint64> announced() const { return m_announced; }

    // Once the reply finished: hands the sink what is still unread, waiting for room as needed.
    // False when the sink refused.
    QCoro::Task<bool> drain();

private:
    struct RoomAwaiter;
    void decide();
    void pump();

    QNetworkReply *m_reply;
    std::shared_ptr<AnswerSink> m_sink;
    qint64 m_otherLimit;
    bool m_decided = false;
    bool m_streaming = false;
    bool m_turnQueued = false; // a pump waits for the event loop's next turn
    std::coroutine_handle<> m_roomWaiter; // drain() waiting for the sink to have room
    qint64 m_delivered = 0;
    std::optional<qint64> m_announced;
    std::optional<QString> m_refusal;
};

} // namespace olvane::api
