#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace olvane::api {

// Where the body of a streamed answer goes as it arrives (EngineRequest::sink), so an answer as
// long as a whole memory store never has to fit in memory. Used on the main thread.
class AnswerSink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The answer succeeded and its body follows; total is the length the server announced.
    virtual void begin(std::optional<qint64> total) { Q_UNUSED(total) }
    // Takes the next piece. False when the sink cannot go on (failure() says why): the answer is
    // then abandoned.
    virtual bool write(QByteArray piece) = 0;
    // Whether the sink takes more now. While it does not, nothing more is read and the transport
    // waits for roomAvailable(), so a slow sink holds the server back instead of filling memory.
    virtual bool hasRoom() const { return true; }
    // Why write() refused; empty while it takes pieces.
    virtual QString failure() const { return {}; }

Q_SIGNALS:
    // Emitted when hasRoom() turns true again, and when the sink failed.
    void roomAvailable();
};

} // namespace olvane::api
