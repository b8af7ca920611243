#include "api/assistant/AssistantTurnPipeline.h"

#include "api/ApiClient.h"
#include "api/GraphApi.h"
#include "api/MemoriesApi.h"
#include "api/AssistantLlm.h"
#include "api/IngestOutbox.h"
#include "api/assistant/ConversationStore.h"
#include "api/assistant/RememberRequest.h"
#include "engine/Trim.h"
#include "model/GraphemeText.h"

#include <QSet>

namespace olvane::api {

using model::ChatTurn;
using model::MemoryUnit;

namespace {

const QString userRole = QStringLiteral("user");
const QString assistantRole = QStringLiteral("assistant");

} // namespace

AssistantTurnPipeline::AssistantTurnPipeline(const RequestContext &reads, ConversationStore *store, IngestOutbox *outbox,
                                             QObject *parent)
    : QObject(parent), m_api(reads.client()), m_reads(reads), m_store(store), m_outbox(outbox)
{
}

bool AssistantTurnPipeline::accepts(const QString &input) const
{
    return !m_sending && !engine::trimmed(input, engine::Trim::BlanksAndLineBreaks).isEmpty();
}

void AssistantTurnPipeline::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void AssistantTurnPipeline::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void AssistantTurnPipeline::abandon()
{
    m_conversationId = QUuid();
    m_turns.clear();
    Q_EMIT turnsChanged();
    setSending(false);
}

void AssistantTurnPipeline::finishReply(const QString &content)
{
    ChatTurn &reply = m_turns.last();
    reply.content = content;
    reply.isStreaming = false;
    Q_EMIT turnsChanged();
    // Stored before the outbox is awaited, so a reply never waits on the engine to be kept.
    m_store->update(m_conversationId, m_turns);
}

QCoro::Task<> AssistantTurnPipeline::send(QString input)
{
    if (!accepts(input) || !m_store || !m_api)
        co_return;
    const QPointer<AssistantTurnPipeline> self(this);
    const QString text = engine::trimmed(input, engine::Trim::BlanksAndLineBreaks);

    m_store->ensureActive();
    m_conversationId = m_store->activeId();
    m_turns = m_store->activeTurns();
    m_turns.append(ChatTurn::make(userRole, text));
    ChatTurn pendingReply = ChatTurn::make(assistantRole, QString());
    pendingReply.isStreaming = true;
    m_turns.append(pendingReply);
    setSending(true);
    Q_EMIT turnsChanged();
    m_store->update(m_conversationId, m_turns);

    const Grounding grounding = co_await fetchGrounding(text);
    if (!self)
        co_return;
    if (!m_store || !m_api) {
        abandon();
        co_return;
    }
    m_turns.last().sources = grounding.sources.first(qMin(grounding.sources.size(), shownSources));
    Q_EMIT turnsChanged();

    // The gateway grounds the question itself; direct providers get the block.
    const std::optional<QString> context =
        m_api->llmProvider() == LlmProvider::Auto ? std::nullopt : grounding.block;
    QList<ChatTurn> history;
    for (qsizetype i = 0; i + 1 < m_turns.size(); ++i) {
        if (!m_turns.at(i).content.isEmpty())
            history.append(m_turns.at(i));
    }
    const bool webSearch = m_api->webSearchEnabled() && m_api->webSearchAvailable();

    const ApiResult<QString> reply = co_await chat(m_api, history, context, webSearch);
    if (!self)
        co_return;
    if (!m_store || !m_api) {
        abandon();
        co_return;
    }

    if (reply) {
        finishReply(reply->isEmpty() ? emptyReply : *reply);
        setError(QString());
        co_await learn(text, m_turns.last().content);
    } else if (reply.error().kind() == ApiError::Kind::ProxyUnavailable) {
        finishReply(synthesiseFallback(m_turns.last().sources));
        setError(noLlmError);
        co_await learn(text, m_turns.last().content);
    } else {
        finishReply(synthesiseFallback(m_turns.last().sources));
        setError(QStringLiteral("LLM call failed: ") + reply.error().description());
    }
    if (!self)
        co_return;
    if (m_store)
        m_store->update(m_conversationId, m_turns);
    abandon();
}

QCoro::Task<> AssistantTurnPipeline::learn(QString userMessage, QString assistantReply)
{
    const QPointer<AssistantTurnPipeline> self(this);
    const QPointer<IngestOutbox> outbox = m_outbox;
    if (!outbox)
        co_return;
    const QString sessionId = m_conversationId.toString(QUuid::WithoutBraces).toUpper();
    const QString response = assistantReply.isEmpty() ? QStringLiteral("(no LLM response)") : assistantReply;

    co_await outbox->submit(userMessage, response, sessionId);
    if (!self || !outbox)
        co_return;
    // The outbox's flag tells this submit's outcome: it is set as the submit ends.
    const bool queued = outbox->lastFailed();
    if (isExplicitRemember(userMessage) && !m_turns.isEmpty()) {
        m_turns.last().memoryNote = memoryNote(userMessage, queued);
        Q_EMIT turnsChanged();
    }
}

QCoro::Task<Grounding> AssistantTurnPipeline::fetchGrounding(QString query)
{
    const QPointer<AssistantTurnPipeline> self(this);
    Grounding grounding;
    if (!m_api)
        co_return grounding;

    const auto hits = co_await MemoriesApi(m_reads).searchMemories(query, searchTopK);
    if (!self || !m_api)
        co_return grounding;
    if (hits) {
        for (const model::SearchResult &hit : *hits)
            grounding.sources.append(hit.memory);
    }

    const auto context = co_await GraphApi(m_reads).getContext(query);
    if (!self || !m_api)
        co_return grounding;
    if (context && !context->isEmpty()) {
        grounding.block = *context;
        co_return grounding;
    }

    QList<MemoryUnit> merged = grounding.sources;
    QSet<QString> seen;
    for (const MemoryUnit &memory : merged)
        seen.insert(memory.id);
    const auto recent =
        co_await MemoriesApi(m_reads).memories(QStringLiteral("user"), std::nullopt, std::nullopt, false, recentMemoryLimit);
    if (!self)
        co_return grounding;
    if (recent) {
        for (const MemoryUnit &memory : *recent) {
            if (!seen.contains(memory.id)) {
                seen.insert(memory.id);
                merged.append(memory);
            }
        }
    }
    if (!merged.isEmpty())
        grounding.block = formatGroundingBlock(merged.first(qMin(merged.size(), blockMemoryLimit)));
    co_return grounding;
}

QCoro::Task<> AssistantTurnPipeline::pin(MemoryUnit memory)
{
    const QPointer<AssistantTurnPipeline> self(this);
    if (!m_api)
        co_return;
    QStringList tags;
    tags.append(QStringLiteral("pinned"));
    tags.append(memory.tags);
    const ApiResult<void> saved =
        co_await MemoriesApi(RequestContext(m_api)).createMemory(memory.content, memory.memoryType, memory.space, tags, true);
    if (self && !saved)
        setError(QStringLiteral("Pin failed: ") + saved.error().description());
}

QString AssistantTurnPipeline::formatGroundingBlock(const QList<MemoryUnit> &sources)
{
    if (sources.isEmpty())
        return QString();
    QStringList lines;
    lines.append(QStringLiteral("# Memory context (cascade-retrieved)"));
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const MemoryUnit &memory = sources.at(i);
        lines.append(QStringLiteral("[%1] (%2, %3) %4")
                         .arg(QString::number(i + 1), memory.memoryType, memory.space, memory.content));
    }
    return lines.join(QLatin1Char('\n'));
}

QString AssistantTurnPipeline::synthesiseFallback(const QList<MemoryUnit> &sources)
{
    if (sources.isEmpty()) {
        return QStringLiteral("I don't have an LLM to reason with right now, and no memories matched your "
                              "question. Add an API key in Settings → Assistant, or enable the server proxy.");
    }
    QStringList lines;
    lines.append(QStringLiteral("Here's what I have in memory about that:"));
    for (qsizetype i = 0; i < qMin(sources.size(), fallbackLines); ++i)
        lines.append(QStringLiteral("• ") + sources.at(i).content);
    return lines.join(QLatin1Char('\n'));
}

QString AssistantTurnPipeline::memoryNote(const QString &userMessage, bool queued)
{
    const QString quote = model::leadingGraphemes(strippedRememberPrefix(userMessage), noteQuoteLength);
    const QString lead = queued ? QStringLiteral("Will be saved to memory when the server is reachable · “")
                                : QStringLiteral("Saved to memory permanently · “");
    return lead + quote + QStringLiteral("”");
}

} // namespace olvane::api
