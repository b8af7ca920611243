#pragma once

#include "api/RequestContext.h"
#include "model/ChatRecords.h"
#include "model/MemoryRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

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

// One message of the user turned into a stored exchange: ground the question in memories,
// ask the LLM, fill in the reply (or a memory-only one), hand the exchange to the outbox so
// the engine learns it, and store the turns. The assistant page owns one and shows its
// working turns while a send runs on the conversation on screen.
//
// A send stays with the conversation it started in: switching, starting or deleting a
// conversation meanwhile never moves its turns elsewhere. Every await re-checks that the
// pipeline and the store still exist; when the page is gone the send just ends.
class AssistantTurnPipeline : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sending READ isSending NOTIFY sendingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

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

    // The grounding reads go through `reads`, so they end when its owner (the page) goes; the
    // settings and the LLM calls use its client.
    AssistantTurnPipeline(const RequestContext &reads, ConversationStore *store, IngestOutbox *outbox, QObject *parent = nullptr);

    bool isSending() const { return m_sending; }
    // The page's error line; empty hides it.
    QString error() const { return m_error; }
    // The page cleared its error line (a new or another conversation): the next failure shows
    // again even when its text is the same.
    void clearError() { setError(QString()); }

    // The conversation the send under way writes to (null when idle) and its working turns,
    // the last one the assistant's reply being filled in.
    QUuid conversationId() const { return m_conversationId; }
    QList<model::ChatTurn> turns() const { return m_turns; }

    // Whether send() would take this input; when not, the input field keeps its text.
    bool accepts(const QString &input) const;
    // Sends the input (trimmed) in the active conversation, making one when there is none.
    QCoro::Task<> send(QString input);

    // Saves an evergreen copy of a memory shown under a reply, tagged "pinned"; a failure
    // goes to the error line. Runs on its own, also during a send.
    QCoro::Task<> pin(model::MemoryUnit memory);

    QCoro::Task<Grounding> fetchGrounding(QString query);

    static QString formatGroundingBlock(const QList<model::MemoryUnit> &sources);
    // The reply when no LLM answered; it depends on the sources alone.
    static QString synthesiseFallback(const QList<model::MemoryUnit> &sources);
    // The note under a reply whose message asked to remember something: saved when the
    // engine took the exchange, or to be saved once it is back when it waits in the outbox.
    static QString memoryNote(const QString &userMessage, bool queued);

Q_SIGNALS:
    void sendingChanged();
    void errorChanged();
    // The working turns changed (a send started, found sources, got its reply or ended).
    void turnsChanged();

private:
    QCoro::Task<> learn(QString userMessage, QString assistantReply);
    void setSending(bool sending);
    void setError(const QString &error);
    void finishReply(const QString &content);
    // The send cannot go on (the store or the client is gone): back to idle.
    void abandon();

    QPointer<ApiClient> m_api;
    // The grounding reads belong to the page; a pin is the application's, so it is kept.
    RequestContext m_reads;
    QPointer<ConversationStore> m_store;
    QPointer<IngestOutbox> m_outbox;
    bool m_sending = false;
    QString m_error;
    QUuid m_conversationId;
    QList<model::ChatTurn> m_turns;
};

} // namespace olvane::api
