/*
 * Holds the app-wide engine connection (base URL and admin token) and the LLM and embedder
 * settings, and builds engine requests from them. Each setter passes its field, the new value and
 * that field's change signal to assign. loadLlmConfig and loadEmbedderConfig fill the fields from
 * stored preferences, using the chosen provider's or backend's defaults for anything missing;
 * persistLlmConfig, saveLlmSettings, saveWebSearchEnabled and persistEmbedderConfig write them
 * back under the same keys. Starting and restarting the server go to m_serverManager when there is
 * one.
 */
#include "api/ApiClient.h"

#include "engine/BuildFlavour.h"
#include "engine/KeychainStore.h"
#include "engine/Trim.h"

#include <QCoreApplication>

namespace olvane::api {

using engine::KeychainStore;

namespace {

// These are the stored preference names that the load and persist methods share; renaming one
// leaves whatever was saved under the old name unread.
const QString llmProviderKey = QStringLiteral("olvane.llmProvider");
const QString llmModelKey = QStringLiteral("olvane.llmModel");
const QString llmApiKeyKey = QStringLiteral("olvane.secret.llmApiKey");
const QString llmBaseUrlKey = QStringLiteral("olvane.llmBaseURL");
const QString transcriptionEnabledKey = QStringLiteral("olvane.transcriptionEnabled");
const QString transcriptionApiKeyKey = QStringLiteral("olvane.secret.transcriptionApiKey");
const QString webSearchEnabledKey = QStringLiteral("olvane.assistantWebSearchEnabled");
const QString embedderBackendKey = QStringLiteral("olvane.embedderBackend");
const QString embedderModelKey = QStringLiteral("olvane.embedderModel");
const QString embedderApiKeyKey = QStringLiteral("olvane.secret.embedderApiKey");
const QString embedderBaseUrlKey = QStringLiteral("olvane.embedderBaseURL");

// Booleans are stored as the text "on" or "off", and the loaders treat any stored text other than
// "on" as false.
QString onOff(bool value)
{
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

ApiClient::ApiClient(QObject *parent)
    : QObject(parent)
{
}

ApiClient::~ApiClient() = default;

// Created on the first call and kept for the rest of the process, parented to the application
// object that exists at that moment, so call it only after the QCoreApplication is constructed.
ApiClient *ApiClient::shared()
{
    static ApiClient *instance = [] {
        auto *client = new ApiClient(QCoreApplication::instance());
        return client;
    }();
    return instance;
}

void ApiClient::setBaseUrl(const QString &url) { assign(m_baseUrl, url, &ApiClient::baseUrlChanged); }
// Trimmed like the token file: a stored token pasted with a line break still works.
void ApiClient::setAdminToken(const QString &token) { assign(m_adminToken, engine::trimmed(token, engine::Trim::BlanksAndLineBreaks), &ApiClient::adminTokenChanged); }
void ApiClient::setPendingNavigation(const QString &page) { assign(m_pendingNavigation, page, &ApiClient::pendingNavigationChanged); }
void ApiClient::setLlmProvider(LlmProvider provider)
{
    assign(m_llm.provider, provider, &ApiClient::llmProviderChanged);
}
void ApiClient::setLlmModel(const QString &model)
{
    assign(m_llm.model, model, &ApiClient::llmModelChanged);
}
void ApiClient::setLlmApiKey(const QString &key)
{
    assign(m_llm.apiKey, key, &ApiClient::llmApiKeyChanged);
}
void ApiClient::setLlmBaseUrl(const QString &url)
{
    assign(m_llm.baseUrl, url, &ApiClient::llmBaseUrlChanged);
}
void ApiClient::setTranscriptionEnabled(bool enabled)
{
    assign(m_llm.transcriptionEnabled, enabled, &ApiClient::transcriptionEnabledChanged);
}
void ApiClient::setTranscriptionApiKey(const QString &key)
{
    assign(m_llm.transcriptionApiKey, key, &ApiClient::transcriptionApiKeyChanged);
}
void ApiClient::setWebSearchEnabled(bool enabled)
{
    assign(m_llm.webSearchEnabled, enabled, &ApiClient::webSearchEnabledChanged);
}
void ApiClient::setEmbedderBackend(EmbedderBackend backend) { assign(m_embedderBackend, backend, &ApiClient::embedderBackendChanged); }
void ApiClient::setEmbedderModel(const QString &model) { assign(m_embedderModel, model, &ApiClient::embedderModelChanged); }
void ApiClient::setEmbedderApiKey(const QString &key) { assign(m_embedderApiKey, key, &ApiClient::embedderApiKeyChanged); }
void ApiClient::setEmbedderBaseUrl(const QString &url) { assign(m_embedderBaseUrl, url, &ApiClient::embedderBaseUrlChanged); }

void ApiClient::loadLlmConfig()
{
    // The provider is set first because the model and base-URL defaults below are derived from
    // m_llm.provider; a stored value that llmProviderFromRawValue rejects leaves the current
    // provider in place.
    if (const auto stored = KeychainStore::getPref(llmProviderKey)) {
        if (const auto provider = llmProviderFromRawValue(*stored))
            setLlmProvider(*provider);
    }
    // For example, with no stored model the provider just loaded supplies defaultModel(provider).
    setLlmModel(KeychainStore::getPref(llmModelKey).value_or(defaultModel(m_llm.provider)));
    setLlmApiKey(KeychainStore::getPref(llmApiKeyKey).value_or(QString()));
    setLlmBaseUrl(KeychainStore::getPref(llmBaseUrlKey).value_or(defaultBaseUrl(m_llm.provider)));
    const auto transcription = KeychainStore::getPref(transcriptionEnabledKey);
    // When nothing is stored, transcription is on except in enterprise builds; a stored value
    // turns it on only if it is exactly "on".
    setTranscriptionEnabled(transcription ? *transcription == QLatin1String("on") : !engine::isEnterpriseBuild());
    setTranscriptionApiKey(KeychainStore::getPref(transcriptionApiKeyKey).value_or(QString()));
    // A missing preference compares unequal to "on", so web search defaults to off.
    setWebSearchEnabled(KeychainStore::getPref(webSearchEnabledKey) == QLatin1String("on"));
}

void ApiClient::loadEmbedderConfig()
{
    // The backend goes first for the same reason as the LLM provider: the model and base-URL
    // defaults below depend on m_embedderBackend.
    if (const auto stored = KeychainStore::getPref(embedderBackendKey)) {
        if (const auto backend = embedderBackendFromRawValue(*stored))
            setEmbedderBackend(*backend);
    }
    setEmbedderModel(KeychainStore::getPref(embedderModelKey).value_or(defaultModel(m_embedderBackend)));
    setEmbedderApiKey(KeychainStore::getPref(embedderApiKeyKey).value_or(QString()));
    setEmbedderBaseUrl(KeychainStore::getPref(embedderBaseUrlKey).value_or(defaultBaseUrl(m_embedderBackend)));
}

engine::PrefWrite ApiClient::persistLlmConfig() const
{
    // Every key is written even after one was refused: the rest still lasts.
    engine::PrefWrite written = KeychainStore::setPref(llmProviderKey, rawValue(m_llm.provider));
    written = written | KeychainStore::setPref(llmModelKey, m_llm.model);
    written = written | KeychainStore::setPref(llmApiKeyKey, m_llm.apiKey);
    written = written | KeychainStore::setPref(llmBaseUrlKey, m_llm.baseUrl);
    written = written | KeychainStore::setPref(transcriptionEnabledKey, onOff(m_llm.transcriptionEnabled));
    written = written | KeychainStore::setPref(transcriptionApiKeyKey, m_llm.transcriptionApiKey);
    return written | KeychainStore::setPref(webSearchEnabledKey, onOff(m_llm.webSearchEnabled));
}

// Applies every field in memory first, so change signals fire even if a write below is refused,
// then persists them all.
engine::PrefWrite ApiClient::saveLlmSettings(const LlmSettings &settings)
{
    setLlmProvider(settings.provider);
    setLlmModel(settings.model);
    setLlmApiKey(settings.apiKey);
    setLlmBaseUrl(settings.baseUrl);
    setTranscriptionEnabled(settings.transcriptionEnabled);
    setTranscriptionApiKey(settings.transcriptionApiKey);
    setWebSearchEnabled(settings.webSearchEnabled);
    return persistLlmConfig();
}

// Writes only the web-search key and leaves the other stored LLM preferences as they are.
engine::PrefWrite ApiClient::saveWebSearchEnabled(bool enabled)
{
    setWebSearchEnabled(enabled);
    return KeychainStore::setPref(webSearchEnabledKey, onOff(enabled));
}

// Writes the four embedder keys under the names loadEmbedderConfig reads back.
void ApiClient::persistEmbedderConfig() const
{
    KeychainStore::setPref(embedderBackendKey, rawValue(m_embedderBackend));
    KeychainStore::setPref(embedderModelKey, m_embedderModel);
    KeychainStore::setPref(embedderApiKeyKey, m_embedderApiKey);
    KeychainStore::setPref(embedderBaseUrlKey, m_embedderBaseUrl);
}

// Without a server manager this does nothing.
void ApiClient::startServer()
{
    // The supervisor's coroutines run on without being awaited; nothing blocks the caller.
    if (m_serverManager)
        m_serverManager->startServer();
}

// Without a supervisor this returns LaunchResult::unsupervised() at once, without waiting on
// anything.
QCoro::Task<engine::LaunchResult> ApiClient::restartServer()
{
    if (!m_serverManager)
        co_return engine::LaunchResult::unsupervised();
    co_return co_await m_serverManager->restartServer();
}

// Copies the base URL and token held at call time, so setting either afterwards does not change a
// request already built.
EngineRequest ApiClient::engineRequest(QByteArray method, QString path, std::optional<QByteArray> body,
                                       qint64 answerLimit) const
{
    EngineRequest request;
    request.baseUrl = m_baseUrl;
    request.adminToken = m_adminToken;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.answerLimit = answerLimit;
    return request;
}

// Hands the work to a RequestContext bound to this client, which gets the connection details from
// it.
QCoro::Task<ApiResult<QByteArray>> ApiClient::request(QString path, QByteArray method, std::optional<QJsonValue> body,
                                                      std::optional<qint64> answerLimit)
{
    return RequestContext(this).request(std::move(path), std::move(method), std::move(body), answerLimit);
}

} // namespace olvane::api
