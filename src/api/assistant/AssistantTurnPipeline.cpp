/*
 * Runs one assistant exchange. send() appends the user's turn and an empty streaming reply, stores
 * them, and fetches grounding from memory search and the graph. It then asks the LLM with the
 * earlier turns, fills in the reply or a fallback built from the sources, and hands the exchange
 * to the ingest outbox through learn(). m_turns holds the conversation being worked on.
 * storeTurns() writes it to the live store, or to a store opened on the same file when m_store is
 * null.
 */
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

// The file path is taken now, while the store is there, so that storeTurns() can still reach the
// file later; a null store leaves the path empty.
AssistantTurnPipeline::AssistantTurnPipeline(const RequestContext &requests, ConversationStore *store, IngestOutbox *outbox,
                                             QObject *parent)
    : QObject(parent)
    , m_requests(requests)
    , m_api(requests.client())
    , m_store(store)
    , m_historyPath(store ? store->filePath() : QString())
    , m_outbox(outbox)
{
}

bool AssistantTurnPipeline::accepts(const QString &input)
{
    // Applies the same test as send(): input such as " \n", made only of blanks and line breaks,
    // is refused.
    return !engine::trimmed(input, engine::Trim::BlanksAndLineBreaks).isEmpty();
}

void AssistantTurnPipeline::storeTurns()
{
    QList<ChatTurn> turns = m_turns;
    // A copy is stored. A trailing assistant turn with no content yet is left out of the stored
    // list, while m_turns keeps it on screen, so the pending reply is never written empty.
    if (!turns.isEmpty() && turns.last().role == assistantRole && turns.last().content.isEmpty())
        turns.removeLast();
    if (m_store) {
        m_store->update(m_conversationId, turns);
        return;
    }
    // The page is gone: its file takes the turns, and the page opened next reads them there.
    ConversationStore file(m_historyPath);
    file.update(m_conversationId, turns);
    // An unusable file hides the conversation (a deleted one is not an error).
    const QString error = file.loadError().isEmpty() ? file.lastError() : file.loadError();
    if (!error.isEmpty())
        m_historyError = error;
}

void AssistantTurnPipeline::finishReply(const QString &content)
{
    // Precondition: m_turns ends with the pending reply that send() appended.
    ChatTurn &reply = m_turns.last();
    reply.content = content;
    reply.isStreaming = false;
    Q_EMIT turnsChanged();
    // Stored before the outbox is awaited, so a reply never waits on the engine to be kept.
    storeTurns();
}

QCoro::Task<AssistantTurnPipeline::Outcome> AssistantTurnPipeline::send(QUuid conversationId, QString input, LlmSettings llm)
{
    Outcome outcome;
    const QString text = engine::trimmed(input, engine::Trim::BlanksAndLineBreaks);
    const auto conversation = m_store ? m_store->conversation(conversationId) : std::nullopt;
    // Without text, a known conversation or a client, the default outcome is returned and nothing
    // changes.
    if (text.isEmpty() || !conversation || !m_api)
        co_return outcome;

    m_conversationId = conversationId;
    m_turns = conversation->turns;
    // Turns loaded from the store may still carry the streaming flag; only the new reply should
    // have it.
    for (ChatTurn &turn : m_turns)
        turn.isStreaming = false;
    m_turns.append(ChatTurn::make(userRole, text));
    ChatTurn pendingReply = ChatTurn::make(assistantRole, QString());
    pendingReply.isStreaming = true;
    m_turns.append(pendingReply);
    Q_EMIT turnsChanged();
    // Stored at once, so the user's turn is kept even if grounding or the LLM never answer. The
    // empty reply is left out by storeTurns().
    storeTurns();

    const Grounding grounding = co_await fetchGrounding(m_requests, text);
    // The client is checked again after the await, and the send ends quietly if it is gone.
    if (!m_api)
        co_return outcome;
    // qMin keeps first() within range when fewer hits came back than shownSources.
    m_turns.last().sources = grounding.sources.first(qMin(grounding.sources.size(), shownSources));
    Q_EMIT turnsChanged();

    // The gateway grounds the question itself; direct providers get the block.
    const std::optional<QString> context = llm.provider == LlmProvider::Auto ? std::nullopt : grounding.block;
    QList<ChatTurn> history;
    // The history is every turn except the last (the empty pending reply) and skips turns with
    // empty content, so the new user turn is included.
    for (qsizetype i = 0; i + 1 < m_turns.size(); ++i) {
        if (!m_turns.at(i).content.isEmpty())
            history.append(m_turns.at(i));
    }

    const ApiResult<QString> reply = co_await chat(m_api, llm, history, context);
    if (reply) {
        // An empty answer becomes emptyReply, so storeTurns() never drops the reply as still
        // pending.
        finishReply(reply->isEmpty() ? emptyReply : *reply);
        co_await learn(text, m_turns.last().content);
    } else if (reply.error().kind() == ApiError::Kind::ProxyUnavailable) {
        finishReply(synthesiseFallback(m_turns.last().sources));
        outcome.error = noLlmError;
        co_await learn(text, m_turns.last().content);
    } else {
        finishReply(synthesiseFallback(m_turns.last().sources));
        outcome.error = QStringLiteral("LLM call failed: ") + reply.error().description();
        outcome.failed = true;
    }
    // Stored again, because learn() may have added a memory note to the reply.
    storeTurns();
    outcome.historyError = m_historyError;
    co_return outcome;
}

QCoro::Task<> AssistantTurnPipeline::learn(QString userMessage, QString assistantReply)
{
    // Held in a QPointer, because the outbox can be destroyed while submit() is awaited.
    const QPointer<IngestOutbox> outbox = m_outbox;
    if (!outbox)
        co_return;
    // The session id is the conversation's UUID in upper case without braces.
    const QString sessionId = m_conversationId.toString(QUuid::WithoutBraces).toUpper();
    const QString response = assistantReply.isEmpty() ? QStringLiteral("(no LLM response)") : assistantReply;

    co_await outbox->submit(userMessage, response, sessionId);
    if (!outbox)
        co_return;
    // The outbox's flag tells this submit's outcome: it is set as the submit ends.
    const bool queued = outbox->lastFailed();
    // Only a message that explicitly asks to be remembered gets a note, and the note says whether
    // it was saved or queued.
    if (isExplicitRemember(userMessage)) {
        m_turns.last().memoryNote = memoryNote(userMessage, queued);
        Q_EMIT turnsChanged();
    }
}

QCoro::Task<Grounding> AssistantTurnPipeline::fetchGrounding(RequestContext requests, QString query)
{
    Grounding grounding;
    // A failed search leaves no sources; the steps below still run.
    const auto hits = co_await MemoriesApi(requests).searchMemories(query, searchTopK);
    if (hits) {
        for (const model::SearchResult &hit : *hits)
            grounding.sources.append(hit.memory);
    }

    const auto context = co_await GraphApi(requests).getContext(query);
    // A non-empty graph context is used as the block outright; the search hits are still returned
    // for display.
    if (context && !context->isEmpty()) {
        grounding.block = *context;
        co_return grounding;
    }

    // Otherwise recent memories are merged in after the hits, without duplicate ids: hits A, B and
    // recent B, C give A, B, C.
    QList<MemoryUnit> merged = grounding.sources;
    QSet<QString> seen;
    for (const MemoryUnit &memory : merged)
        seen.insert(memory.id);
    const auto recent =
        co_await MemoriesApi(requests).memories(QStringLiteral("user"), std::nullopt, std::nullopt, false, recentMemoryLimit);
    if (recent) {
        for (const MemoryUnit &memory : *recent) {
            if (!seen.contains(memory.id)) {
                seen.insert(memory.id);
                merged.append(memory);
            }
        }
    }
    // The block is cut to blockMemoryLimit memories; with nothing found it stays unset.
    if (!merged.isEmpty())
        grounding.block = formatGroundingBlock(merged.first(qMin(merged.size(), blockMemoryLimit)));
    co_return grounding;
}

QCoro::Task<ApiResult<void>> AssistantTurnPipeline::pin(RequestContext requests, MemoryUnit memory)
{
    // "pinned" comes first, then the memory's own tags, and the content is created again as a new
    // memory.
    QStringList tags;
    tags.append(QStringLiteral("pinned"));
    tags.append(memory.tags);
    co_return co_await MemoriesApi(requests).createMemory(memory.content, memory.memoryType, memory.space, tags, true);
}

QString AssistantTurnPipeline::formatGroundingBlock(const QList<MemoryUnit> &sources)
{
    if (sources.isEmpty())
        return QString();
    QStringList lines;
    lines.append(QStringLiteral("# Memory context (cascade-retrieved)"));
    // Numbering starts at 1: the first source gives "[1] (type, space) content".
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
    // At most fallbackLines bullets are listed, in source order.
    for (qsizetype i = 0; i < qMin(sources.size(), fallbackLines); ++i)
        lines.append(QStringLiteral("• ") + sources.at(i).content);
    return lines.join(QLatin1Char('\n'));
}

QString AssistantTurnPipeline::memoryNote(const QString &userMessage, bool queued)
{
    // The quote is the message without its remember prefix, cut to noteQuoteLength graphemes.
    const QString quote = model::leadingGraphemes(strippedRememberPrefix(userMessage), noteQuoteLength);
    // queued is true when the outbox's submit failed, so the note says the save will happen later.
    const QString lead = queued ? QStringLiteral("Will be saved to memory when the server is reachable · “")
                                : QStringLiteral("Saved to memory permanently · “");
    return lead + quote + QStringLiteral("”");
}

} // namespace olvane::api
