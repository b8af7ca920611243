#include "pages/assistant/AssistantState.h"

#include "api/ApiClient.h"
#include "api/assistant/AssistantTurnPipeline.h"
#include "api/assistant/ConversationStore.h"
#include "engine/Trim.h"
#include "pages/assistant/AssistantStatus.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/VoiceRecorder.h"

#include <QClipboard>
#include <QPointer>
#include <QGuiApplication>

namespace olvane::pages {

namespace {

api::LlmProvider providerOf(const api::ApiClient *api)
{
    return api ? api->llmProvider() : api::LlmProvider::Auto;
}

struct LastTurn {
    QUuid id;
    QString content;
    bool operator==(const LastTurn &) const = default;
};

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

AssistantState::AssistantState(const PageEnvironment &environment, const QString &historyPath, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_store(historyPath.isEmpty() ? new api::ConversationStore(this) : new api::ConversationStore(historyPath, this))
    // A send's reads are owned by the state, not by requests(): they must survive the page
    // leaving the screen (its loads end then), so the reply still lands in its conversation.
    , m_pipeline(new api::AssistantTurnPipeline(api::RequestContext(environment.api, this), m_store,
                                                environment.outbox ? environment.outbox->queue() : nullptr, this))
    , m_turns(new ChatTurnModel(this))
    , m_voice(new VoiceRecorder(this))
{
    connect(m_voice, &VoiceRecorder::changed, this, &PageState::changed);
    connect(m_voice, &VoiceRecorder::lastErrorChanged, this, [this] {
        if (const auto error = m_voice->lastError())
            setError(*error);
    });
    connect(m_store, &api::ConversationStore::activeIdChanged, this, [this] {
        refreshTurns();
        m_pipeline->clearError();
        setError(QString());
    });
    connect(m_store, &api::ConversationStore::conversationsChanged, this, &AssistantState::refreshTurns);
    connect(m_pipeline, &api::AssistantTurnPipeline::turnsChanged, this, &AssistantState::refreshTurns);
    connect(m_pipeline, &api::AssistantTurnPipeline::sendingChanged, this, &PageState::changed);
    connect(m_pipeline, &api::AssistantTurnPipeline::errorChanged, this, [this] { setError(m_pipeline->error()); });
    if (api::ApiClient *api = environment.api) {
        for (auto signal : {&api::ApiClient::llmProviderChanged, &api::ApiClient::llmApiKeyChanged, &api::ApiClient::adminTokenChanged,
                            &api::ApiClient::webSearchEnabledChanged, &api::ApiClient::transcriptionEnabledChanged,
                            &api::ApiClient::transcriptionApiKeyChanged})
            connect(api, signal, this, &PageState::changed);
    }
}

AssistantState::~AssistantState() = default;

QCoro::Task<> AssistantState::load()
{
    m_store->ensureActive();
    refreshTurns();
    co_return;
}

void AssistantState::refreshTurns()
{
    // While a send runs in the conversation on screen, its working turns are the newest.
    const bool sendingHere = m_pipeline->isSending() && m_pipeline->conversationId() == m_store->activeId();
    const QList<model::ChatTurn> turns = sendingHere ? m_pipeline->turns() : m_store->activeTurns();
    const auto before = lastTurnOf(m_turns->turns());
    m_turns->setTurns(turns);
    const auto after = lastTurnOf(turns);
    if (after && after != before)
        Q_EMIT scrollToEndRequested();
    Q_EMIT changed();
}

void AssistantState::setError(const QString &error)
{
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
    return m_pipeline->isSending();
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
    return !isSending() && !engine::trimmed(m_input, engine::Trim::Blanks).isEmpty();
}

void AssistantState::chooseSuggestion(const QString &text)
{
    setInput(text);
}

QCoro::Task<> AssistantState::send()
{
    if (!m_pipeline->accepts(m_input))
        co_return;
    const QString text = m_input;
    setInput(QString());
    // The pipeline belongs to this state: when the page goes, its send just ends.
    co_await m_pipeline->send(text);
}

void AssistantState::newConversation()
{
    m_store->newConversation();
    m_turns->setTurns({});
    m_pipeline->clearError();
    setError(QString());
}

void AssistantState::toggleWebSearch()
{
    api::ApiClient *api = environment().api;
    if (!api)
        return;
    api->setWebSearchEnabled(!api->webSearchEnabled());
    api->persistLlmConfig();
}

void AssistantState::micTapped()
{
    const api::ApiClient *api = environment().api;
    const QString key = api ? api->resolvedTranscriptionKey() : QString();
    if (key.isEmpty()) {
        setError(missingTranscriptionKey);
        return;
    }
    if (m_voice->isRecording()) {
        const QPointer<AssistantState> self(this);
        m_voice->stopAndTranscribe(key, [self](const QString &transcript) {
            if (self)
                self->insertDictation(transcript);
        });
    } else {
        m_voice->start();
    }
}

void AssistantState::pin(const model::MemoryUnit &memory)
{
    m_pipeline->pin(memory);
}

void AssistantState::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void AssistantState::insertDictation(const QString &transcript)
{
    setInput(m_input.isEmpty() ? transcript : m_input + QLatin1Char(' ') + transcript);
}

} // namespace olvane::pages
