/*
 * Holds the assistant page's state without widgets and sends its user actions through the page's
 * action context. The conversation store supplies the active conversation's turns. refreshTurns
 * rebuilds the ChatTurnModel from one of two sources: the pipeline this page started, or the store
 * plus a streaming placeholder when a send started elsewhere is still running under the active
 * conversation's key. send gives a shared AssistantTurnPipeline to the action's work, which keeps
 * it alive past the page, and actionEnded reloads the store when another page's send finishes.
 * Signals from the store, the voice recorder and the API client all end in changed, so the view
 * reads everything again.
 */
#include "pages/assistant/AssistantState.h"

#include "api/ApiClient.h"
#include "api/assistant/AssistantTurnPipeline.h"
#include "api/assistant/ConversationStore.h"
#include "engine/Trim.h"
#include "pages/assistant/AssistantStatus.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/VoiceRecorder.h"
#include "pages/environment/PreferenceSave.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace olvane::pages {

namespace {

// Without an API client the route counts as automatic, so the status line and colour still have a
// provider to switch on.
api::LlmProvider providerOf(const api::ApiClient *api)
{
    return api ? api->llmProvider() : api::LlmProvider::Auto;
}

// The newest turn's identity is compared before and after a refresh. A new id, or a changed text
// as a streamed reply grows, means the end of the list moved.
struct LastTurn {
    QUuid id;
    QString content;
    bool operator==(const LastTurn &) const = default;
};

const QString historyNotSaved = QStringLiteral("The chat history could not be saved: ");
const QString historyNotRead = QStringLiteral("The chat history could not be read: ");

// An empty list gives no value, so emptying a conversation never asks for a scroll.
std::optional<LastTurn> lastTurnOf(const QList<model::ChatTurn> &turns)
{
    if (turns.isEmpty())
        return std::nullopt;
    return LastTurn{turns.last().id, turns.last().content};
}

} // namespace

AssistantState::AssistantState(const PageEnvironment &environment, QObject *parent)
    : AssistantState(environment, QString(), parent)
{
}

// An empty path lets the store choose its own location; any other path is passed to the store. The
// placeholder reply id is made once, so its row keeps one identity across refreshes and repeated
// waits do not count as a new last turn.
AssistantState::AssistantState(const PageEnvironment &environment, const QString &historyPath, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_store(historyPath.isEmpty() ? new api::ConversationStore(this) : new api::ConversationStore(historyPath, this))
    , m_pendingReplyId(QUuid::createUuid())
    , m_turns(new ChatTurnModel(this))
    , m_voice(new VoiceRecorder(this))
{
    // Recorder state only changes what the view shows, so it is forwarded as a plain change.
    connect(m_voice, &VoiceRecorder::changed, this, &PageState::changed);
    connect(m_voice, &VoiceRecorder::lastErrorChanged, this, [this] {
        // Only a non-empty recorder error reaches the error line; when the recorder's error
        // clears, the line is left as it is.
        if (const auto error = m_voice->lastError())
            setError(*error);
    });
    // Switching conversation rebuilds the rows and clears any error left from the one before.
    // newConversation relies on this to clear the line.
    connect(m_store, &api::ConversationStore::activeIdChanged, this, [this] {
        refreshTurns();
        setError(QString());
    });
    connect(m_store, &api::ConversationStore::conversationsChanged, this, &AssistantState::refreshTurns);
    // Said when saving starts failing, not at every write that fails after it.
    connect(m_store, &api::ConversationStore::lastErrorChanged, this, [this] {
        if (!m_store->lastError().isEmpty())
            setError(historyNotSaved + m_store->lastError());
    });
    // These API settings feed the status line, dot, web-search toggle and mic, so each change only
    // re-renders the page.
    if (api::ApiClient *api = environment.api) {
        for (auto signal : {&api::ApiClient::llmProviderChanged, &api::ApiClient::llmApiKeyChanged, &api::ApiClient::adminTokenChanged,
                            &api::ApiClient::webSearchEnabledChanged, &api::ApiClient::transcriptionEnabledChanged,
                            &api::ApiClient::transcriptionApiKeyChanged})
            connect(api, signal, this, &PageState::changed);
    }
    // Actions under the send and pin key prefixes are followed. actionEnded below returns early
    // for anything that is not a send.
    followActions(sendAction);
    followActions(pinAction);
}

AssistantState::~AssistantState() = default;

// The key is the send prefix followed by the conversation's UUID without braces, so
// isActionRunning can ask about one conversation's send.
QString AssistantState::sendKey(const QUuid &conversation)
{
    return sendAction + conversation.toString(QUuid::WithoutBraces);
}

// Runs on every show. It makes sure a conversation is active before reading its turns, and
// m_loadErrorShown limits the unreadable-history message to once per state object even though load
// repeats.
QCoro::Task<> AssistantState::load()
{
    m_store->ensureActive();
    refreshTurns();
    // A history file that could not be used was kept aside; the user learns why it looks empty.
    if (!m_store->loadError().isEmpty() && !m_loadErrorShown) {
        m_loadErrorShown = true;
        setError(historyNotRead + m_store->loadError());
    }
    co_return;
}

void AssistantState::refreshTurns()
{
    const QUuid active = m_store->activeId();
    QList<model::ChatTurn> turns;
    // m_pipeline reads null once the pipeline is destroyed, and after that the rows come from the
    // store.
    if (m_pipeline && m_pipeline->conversationId() == active) {
        // This page's send runs in the conversation on screen: its working turns are the newest.
        turns = m_pipeline->turns();
    } else {
        turns = m_store->activeTurns();
        // The key names the active conversation, so a send running in another conversation adds no
        // placeholder here.
        if (isActionRunning(sendKey(active))) {
            // An earlier page's send: its question is stored, its reply is on the way.
            model::ChatTurn pending = model::ChatTurn::make(QStringLiteral("assistant"), QString());
            pending.id = m_pendingReplyId;
            pending.isStreaming = true;
            turns.append(pending);
        }
    }
    // Captured before setTurns replaces the model's rows, so the comparison sees the old end.
    const auto before = lastTurnOf(m_turns->turns());
    m_turns->setTurns(turns);
    const auto after = lastTurnOf(turns);
    // Scrolls only when a last turn exists and differs. For example, streamed text going from
    // "Hel" to "Hello" scrolls, but a refresh with nothing new does not.
    if (after && after != before)
        Q_EMIT scrollToEndRequested();
    Q_EMIT changed();
}

void AssistantState::setError(const QString &error)
{
    // Equal text emits nothing, so a repeated identical error does not re-render the page.
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT changed();
}

void AssistantState::setInput(const QString &input)
{
    if (input == m_input)
        return;
    m_input = input;
    Q_EMIT changed();
}

qreal AssistantState::inputFrameHeight() const
{
    // For example, the initial 20 gives 44 and a reported 300 gives 160. The raw value stays
    // stored, so inputHeight still returns what the field asked for.
    return std::clamp(m_inputHeight, minInputHeight, maxInputHeight);
}

void AssistantState::setInputHeight(qreal height)
{
    if (height == m_inputHeight)
        return;
    m_inputHeight = height;
    Q_EMIT changed();
}

bool AssistantState::isSending() const
{
    // Any action running under the send prefix counts, whatever its conversation or starting page.
    // Without an action context nothing is sending.
    const ActionContext *context = actions();
    return context && context->isRunningUnder(sendAction);
}

void AssistantState::setShowSettings(bool shown)
{
    if (shown == m_showSettings)
        return;
    m_showSettings = shown;
    Q_EMIT changed();
}

void AssistantState::setShowHistory(bool shown)
{
    if (shown == m_showHistory)
        return;
    m_showHistory = shown;
    Q_EMIT changed();
}

QString AssistantState::statusLine() const
{
    const api::ApiClient *api = environment().api;
    return assistantStatusLine(providerOf(api), api ? api->llmApiKey() : QString());
}

ui::ZelToken AssistantState::statusColour() const
{
    const api::ApiClient *api = environment().api;
    // The admin token is passed only to the colour, which treats the automatic route as ready when
    // one is set.
    return assistantStatusColour(providerOf(api), api ? api->llmApiKey() : QString(), api ? api->adminToken() : QString());
}

bool AssistantState::webSearchAvailable() const
{
    return environment().api && environment().api->webSearchAvailable();
}

bool AssistantState::webSearchEnabled() const
{
    return environment().api && environment().api->webSearchEnabled();
}

bool AssistantState::transcriptionEnabled() const
{
    return environment().api && environment().api->transcriptionEnabled();
}

bool AssistantState::canSend() const
{
    // Input of only blanks, such as spaces and a tab, trims to empty and disables sending.
    return !isSending() && !engine::trimmed(m_input, engine::Trim::Blanks).isEmpty();
}

void AssistantState::chooseSuggestion(const QString &text)
{
    setInput(text);
}

QCoro::Task<> AssistantState::send()
{
    // One send at a time, whichever page started it.
    if (isSending() || !api::AssistantTurnPipeline::accepts(m_input) || !actions())
        co_return;
    // Makes sure a conversation exists to send into before its id is read.
    m_store->ensureActive();
    const QUuid conversation = m_store->activeId();
    const QString text = m_input;
    // The LLM is asked as the settings are now, whatever changes while the question is grounded.
    const api::LlmSettings llm = environment().api ? environment().api->llmSettings() : api::LlmSettings();
    // The input is cleared at once, so a second Enter finds canSend false even before the action
    // registers.
    setInput(QString());
    setError(QString());

    // The work below holds the pipeline by shared_ptr but the page only through this QPointer. The
    // exchange therefore finishes and is stored even if the page is destroyed, and errors reach
    // the page only while it exists.
    const QPointer<AssistantState> self(this);
    const auto pipeline = std::make_shared<api::AssistantTurnPipeline>(actionRequests(), m_store,
                                                                       environment().outbox ? environment().outbox->queue() : nullptr);
    // The raw pointer lets refreshTurns prefer the pipeline's working turns while the pipeline
    // lives.
    m_pipeline = pipeline.get();
    connect(pipeline.get(), &api::AssistantTurnPipeline::turnsChanged, this, &AssistantState::refreshTurns);
    // Remembered so actionEnded can tell this page's send from one another page started.
    m_sendKeyHere = sendKey(conversation);
    const ActionContext::Work work = [self, pipeline, conversation, text, llm]() -> QCoro::Task<ActionOutcome> {
        const api::AssistantTurnPipeline::Outcome outcome = co_await pipeline->send(conversation, text, llm);
        // The error line shows any outcome error. For the action's result, a history write error
        // takes precedence over the failed flag.
        if (self && !outcome.error.isEmpty())
            self->setError(outcome.error);
        if (!outcome.historyError.isEmpty())
            co_return ActionOutcome::failure(historyNotSaved + outcome.historyError);
        if (outcome.failed)
            co_return ActionOutcome::failure(QStringLiteral("The assistant answered from memory only — ") + outcome.error);
        co_return ActionOutcome::success();
    };
    co_await performAction(m_sendKeyHere, work);
}

void AssistantState::actionEnded(const QString &key, const ActionOutcome &)
{
    // A pin changes nothing the page lists.
    if (!key.startsWith(sendAction))
        return;
    // Another page's send wrote its turns only to the file. The store reloads, then ensureActive
    // runs as it does in load.
    if (key != m_sendKeyHere) {
        // A send an earlier page started wrote its turns to the file.
        m_store->reload();
        m_store->ensureActive();
    } else {
        // This page's send has ended, so the next send by another page is no longer mistaken for
        // it.
        m_sendKeyHere.clear();
    }
    refreshTurns();
}

// The store is captured through a QPointer; if it is gone when the work runs, the action succeeds
// with nothing done. A change counts as failed when the store's lastError is non-empty afterwards.
void AssistantState::changeHistory(const QString &key, std::function<void(api::ConversationStore &)> change)
{
    const QPointer<api::ConversationStore> store = m_store;
    runAction(key, [store, change]() -> QCoro::Task<ActionOutcome> {
        if (!store)
            co_return ActionOutcome::success();
        change(*store);
        if (!store->lastError().isEmpty())
            co_return ActionOutcome::failure(historyNotSaved + store->lastError());
        co_return ActionOutcome::success();
    });
}

void AssistantState::newConversation()
{
    // The new conversation becoming active clears the error line.
    changeHistory(newConversationAction, [](api::ConversationStore &store) { store.newConversation(); });
}

void AssistantState::selectConversation(const QUuid &id)
{
    // Not run as an action: the activeIdChanged connection rebuilds the rows and clears the error
    // line.
    m_store->setActiveId(id);
}

void AssistantState::deleteConversation(const QUuid &id)
{
    // The key carries the id, so deleting different conversations makes separate actions.
    changeHistory(deleteAction + id.toString(QUuid::WithoutBraces), [id](api::ConversationStore &store) { store.deleteConversation(id); });
}

void AssistantState::toggleWebSearch()
{
    const QPointer<api::ApiClient> api = environment().api;
    if (!api)
        return;
    // The new value is the opposite of the setting as it is now. A client that has vanished by the
    // time the work runs ends the action as a failure.
    const bool enabled = !api->webSearchEnabled();
    // Only the switch is stored: LLM settings edited elsewhere and not saved stay unsaved.
    runAction(webSearchAction, [api, enabled]() -> QCoro::Task<ActionOutcome> {
        if (!api)
            co_return ActionOutcome::failure(QStringLiteral("Web search could not be switched."));
        co_return preferenceOutcome(api->saveWebSearchEnabled(enabled));
    });
}

void AssistantState::micTapped()
{
    const api::ApiClient *api = environment().api;
    // No client or an empty resolved key both count as a missing transcription key.
    const QString key = api ? api->resolvedTranscriptionKey() : QString();
    if (m_voice->isRecording()) {
        // A recording always stops; only sending it needs the key.
        if (key.isEmpty()) {
            // The recording is discarded rather than kept, and the error explains why.
            m_voice->stopAndDiscard();
            setError(missingTranscriptionKey);
            return;
        }
        // The transcript arrives later; the QPointer drops it if the page has been destroyed by
        // then.
        const QPointer<AssistantState> self(this);
        m_voice->stopAndTranscribe(key, [self](const QString &transcript) {
            if (self)
                self->insertDictation(transcript);
        });
        return;
    }
    if (key.isEmpty()) {
        setError(missingTranscriptionKey);
        return;
    }
    // A stale error is cleared only when recording actually starts.
    setError(QString());
    m_voice->start();
}

void AssistantState::pin(const model::MemoryUnit &memory)
{
    const QPointer<AssistantState> self(this);
    // The request context is taken now, so the pin runs with the requests as they are when it is
    // tapped.
    const api::RequestContext requests = actionRequests();
    // The key includes the memory id, which is what isPinning checks for each row.
    runAction(pinAction + memory.id, [self, requests, memory]() -> QCoro::Task<ActionOutcome> {
        const api::ApiResult<void> saved = co_await api::AssistantTurnPipeline::pin(requests, memory);
        if (saved)
            co_return ActionOutcome::success();
        const QString reason = saved.error().description();
        if (self)
            self->setError(QStringLiteral("Pin failed: ") + reason);
        co_return ActionOutcome::failure(QStringLiteral("Could not pin the memory: ") + reason);
    });
}

bool AssistantState::isPinning(const QString &memoryId) const
{
    return isActionRunning(pinAction + memoryId);
}

void AssistantState::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void AssistantState::insertDictation(const QString &transcript)
{
    // For example, input "note" and transcript "buy milk" give "note buy milk"; with empty input
    // the transcript stands alone.
    setInput(m_input.isEmpty() ? transcript : m_input + QLatin1Char(' ') + transcript);
}

} // namespace olvane::pages
