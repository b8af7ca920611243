#pragma once

#include "api/ApiResult.h"
#include "api/LlmSettings.h"
#include "api/RequestContext.h"
#include "model/ChatRecords.h"
#include "model/MemoryRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::api {

class ApiClient;
class ConversationStore;
class IngestOutbox;

// Memory text for the LLM and the memories found for a question.
struct Grounding {
    std::optional<QString> block;
    // The search hits alone, in the engine's order.
    QList<model::MemoryUnit> sources;
};

// One message of the user turned into a stored exchange: store the question, ground it in
// memories, ask the LLM, fill in the reply (or a memory-only one), store it, hand the exchange
// to the outbox so the engine learns it, and store the memory note. One pipeline per send; it
// lives as long as its send, not as long as the page that started it.
//
// A send stays with the conversation it started in: switching, starting or deleting a
// conversation meanwhile never moves its turns elsewhere. While the page's store lives the
// turns go through it; once it is gone (the page was left) they go straight to its file, so a
// reply that arrives late is still kept. An empty reply is never stored: the question is stored
// alone until its answer is there.
class AssistantTurnPipeline : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype searchTopK = 4;
    static constexpr qsizetype shownSources = 3;
    static constexpr qsizetype recentMemoryLimit = 6;
    static constexpr qsizetype blockMemoryLimit = 10;
    static constexpr qsizetype fallbackLines = 5;
    static constexpr qsizetype noteQuoteLength = 60;

    static inline const QString emptyReply = QStringLiteral("—");
    static inline const QString noLlmError =
        QStringLiteral("No LLM configured — answering from memory only. Add a key in Settings → Assistant.");

    // How a send ended.
    struct Outcome {
        // What the page's error line says: empty after a reply, noLlmError after a memory-only
        // answer, "LLM call failed: …" when the LLM failed.
        QString error;
        // The LLM failed: the reply is the memory-only one and the exchange was not learned.
        bool failed = false;
        // Why the turns could not be written when they went to the file without the page's
        // store (the page's own store reports its failures itself); empty when they were.
        QString historyError;
    };

    // The grounding reads go out in `requests` (the application's actions, so they outlive the
    // page), and so does the LLM call through the engine's gateway. The store's file is noted now.
    AssistantTurnPipeline(const RequestContext &requests, ConversationStore *store, IngestOutbox *outbox, QObject *parent = nullptr);

    // Whether a send would take this input: something besides white space and line breaks.
    static bool accepts(const QString &input);

    // Sends the input (trimmed) in that conversation of the store, to the LLM as llm says (the
    // settings of the moment the user sent, whatever changes while the question is grounded).
    // Nothing happens when the input is blank or the store holds no such conversation.
    QCoro::Task<Outcome> send(QUuid conversationId, QString input, LlmSettings llm);

    // The conversation the send writes to and its working turns, the last one the reply being
    // filled in; empty before the send starts.
    QUuid conversationId() const { return m_conversationId; }
    QList<model::ChatTurn> turns() const { return m_turns; }

    static QCoro::Task<Grounding> fetchGrounding(RequestContext requests, QString query);
    // Saves an evergreen copy of a memory shown under a reply, tagged "pinned" before its own tags.
    static QCoro::Task<ApiResult<void>> pin(RequestContext requests, model::MemoryUnit memory);

    static QString formatGroundingBlock(const QList<model::MemoryUnit> &sources);
    // The reply when no LLM answered; it depends on the sources alone.
    static QString synthesiseFallback(const QList<model::MemoryUnit> &sources);
    // The note under a reply whose message asked to remember something: saved when the
    // engine took the exchange, or to be saved once it is back when it waits in the outbox.
    static QString memoryNote(const QString &userMessage, bool queued);

Q_SIGNALS:
    // The working turns changed (the send started, found sources, got its reply or its note).
    void turnsChanged();

private:
    QCoro::Task<> learn(QString userMessage, QString assistantReply);
    void finishReply(const QString &content);
    // Writes the turns, leaving out a reply that is still empty.
    void storeTurns();

    RequestContext m_requests;
    QPointer<ApiClient> m_api;
    QPointer<ConversationStore> m_store;
    QString m_historyPath;
    QPointer<IngestOutbox> m_outbox;
    QUuid m_conversationId;
    QList<model::ChatTurn> m_turns;
    QString m_historyError;
};

} // namespace olvane::api
