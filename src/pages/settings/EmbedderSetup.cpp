#include "pages/settings/EmbedderSetup.h"

#include "api/ApiClient.h"
#include "engine/config/EmbedderConfigPatcher.h"

namespace olvane::pages {

namespace {

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

EmbedderSetup::EmbedderSetup(api::ApiClient *client, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &EmbedderSetup::changed);
    if (client) {
        m_backend = client->embedderBackend();
        connect(client, &api::ApiClient::embedderBackendChanged, this, [this] {
            // The client announces every assignment; only a different backend counts.
            if (!m_client || m_client->embedderBackend() == m_backend)
                return;
            m_backend = m_client->embedderBackend();
            // During hydration the handler waits until the file's values are copied.
            if (m_hydrating)
                m_changedWhileHydrating = true;
            else
                backendChanged();
        });
    }
}

void EmbedderSetup::backendChanged()
{
    if (!m_client)
        return;
    const engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
    const api::EmbedderBackend backend = m_client->embedderBackend();
    switch (backend) {
    case api::EmbedderBackend::Fastembed:
        m_client->setEmbedderModel(orDefault(file.fastembedModel, api::defaultModel(backend)));
        m_client->setEmbedderBaseUrl(QString());
        m_client->setEmbedderApiKey(QString());
        break;
    case api::EmbedderBackend::OpenAi:
        m_client->setEmbedderModel(orDefault(file.openaiModel, api::defaultModel(backend)));
        m_client->setEmbedderBaseUrl(orDefault(file.openaiBaseURL, api::defaultBaseUrl(backend)));
        m_client->setEmbedderApiKey(file.openaiApiKey);
        break;
    case api::EmbedderBackend::Ollama:
        m_client->setEmbedderModel(orDefault(file.ollamaModel, api::defaultModel(backend)));
        m_client->setEmbedderBaseUrl(orDefault(file.ollamaBaseURL, api::defaultBaseUrl(backend)));
        m_client->setEmbedderApiKey(QString());
        break;
    }
}

void EmbedderSetup::hydrate()
{
    if (!m_client)
        return;
    const engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
    m_hydrating = true;
    m_changedWhileHydrating = false;
    if (const auto backend = api::embedderBackendFromRawValue(file.backend))
        m_client->setEmbedderBackend(*backend);
    switch (m_client->embedderBackend()) {
    case api::EmbedderBackend::OpenAi:
        m_client->setEmbedderApiKey(file.openaiApiKey);
        m_client->setEmbedderModel(file.openaiModel);
        m_client->setEmbedderBaseUrl(file.openaiBaseURL);
        break;
    case api::EmbedderBackend::Fastembed:
        m_client->setEmbedderModel(file.fastembedModel);
        m_client->setEmbedderBaseUrl(QString());
        break;
    case api::EmbedderBackend::Ollama:
        m_client->setEmbedderModel(file.ollamaModel);
        m_client->setEmbedderBaseUrl(file.ollamaBaseURL);
        break;
    }
    m_hydrating = false;
    if (m_changedWhileHydrating)
        backendChanged();
    Q_EMIT changed();
}

void EmbedderSetup::save()
{
    if (!m_client)
        return;
    m_error.reset();
    engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
    const api::EmbedderBackend backend = m_client->embedderBackend();
    file.backend = api::rawValue(backend);
    const QString model = orDefault(m_client->embedderModel(), api::defaultModel(backend));
    const QString baseUrl = orDefault(m_client->embedderBaseUrl(), api::defaultBaseUrl(backend));
    switch (backend) {
    case api::EmbedderBackend::OpenAi:
        file.openaiApiKey = m_client->embedderApiKey();
        file.openaiModel = model;
        file.openaiBaseURL = baseUrl;
        break;
    case api::EmbedderBackend::Fastembed:
        file.fastembedModel = model;
        break;
    case api::EmbedderBackend::Ollama:
        file.ollamaModel = model;
        file.ollamaBaseURL = baseUrl;
        break;
    }
    if (const engine::SaveResult failed = engine::EmbedderConfigPatcher::writeMerged(file)) {
        m_error = failed->description();
        Q_EMIT changed();
        return;
    }
    m_client->persistEmbedderConfig();
    m_saved->raise();
    Q_EMIT changed();
}

} // namespace olvane::pages
