/*
 * Keeps the client's four embedder settings in step with the [embeddings] table. The constructor
 * watches the client's backend and, on a real change, refills the model, base URL and key from the
 * file through backendChanged. Hydrate copies the file's backend and values into the client. While
 * it does, m_hydrating holds that handler back and m_changedWhileHydrating records that it is
 * owed, to run once after the copy. Save reads the client's values, writes them into the chosen
 * backend's part of the file as a table-save action, and then asks the client to persist its own
 * config.
 */
#include "pages/settings/EmbedderSetup.h"

#include "api/ApiClient.h"
#include "engine/config/EmbedderConfigPatcher.h"

namespace olvane::pages {

namespace {

// An empty value takes the fallback; any non-empty value, even whitespace, is kept.
QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

EmbedderSetup::EmbedderSetup(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_client(environment.api)
    , m_actions(environment.actions)
    , m_status(new SaveStatus(savedShownFor, std::move(scheduler), this))
{
    connect(m_status, &SaveStatus::changed, this, &EmbedderSetup::changed);
    // A section built without a client never watches the backend.
    if (api::ApiClient *client = m_client) {
        // Seeded with the current backend, so a later assignment of the same one is not taken for
        // a change.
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
    // The file is read afresh on each change, so values saved earlier for this backend come back.
    const engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
    const api::EmbedderBackend backend = m_client->embedderBackend();
    switch (backend) {
    case api::EmbedderBackend::Fastembed:
        // Example: switching to Fastembed with fastembedModel empty sets the model to Fastembed's
        // default and empties both the URL and the key.
        m_client->setEmbedderModel(orDefault(file.fastembedModel, api::defaultModel(backend)));
        m_client->setEmbedderBaseUrl(QString());
        m_client->setEmbedderApiKey(QString());
        break;
    case api::EmbedderBackend::OpenAi:
        m_client->setEmbedderModel(orDefault(file.openaiModel, api::defaultModel(backend)));
        m_client->setEmbedderBaseUrl(orDefault(file.openaiBaseURL, api::defaultBaseUrl(backend)));
        // The key is copied as stored; it has no default.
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
    // An unrecognised raw backend leaves the client's backend as it was, and that backend's values
    // are still copied below.
    if (const auto backend = api::embedderBackendFromRawValue(file.backend))
        m_client->setEmbedderBackend(*backend);
    // Unlike backendChanged, values are copied as stored, empty ones included. Fastembed and
    // Ollama leave the key untouched.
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
    // Runs after the copy, so a changed backend ends with the file's values and the defaults for
    // empty ones, replacing the raw copy.
    if (m_changedWhileHydrating)
        backendChanged();
    Q_EMIT changed();
}

void EmbedderSetup::save()
{
    if (!m_client)
        return;
    const api::EmbedderBackend backend = m_client->embedderBackend();
    // Empty model and URL are written as the backend's defaults; the key is written as it stands.
    const QString model = orDefault(m_client->embedderModel(), api::defaultModel(backend));
    const QString baseUrl = orDefault(m_client->embedderBaseUrl(), api::defaultBaseUrl(backend));
    const QString key = m_client->embedderApiKey();
    const QPointer<api::ApiClient> client = m_client;
    runTableSave(
        m_actions, m_status, QStringLiteral("settings/embedder/save"), QStringLiteral("the embedder settings"),
        [backend, model, baseUrl, key] {
            // Read inside the work so the merge starts from the file as it is at write time. Other
            // backends' entries stay as they were.
            engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
            file.backend = api::rawValue(backend);
            switch (backend) {
            case api::EmbedderBackend::OpenAi:
                file.openaiApiKey = key;
                file.openaiModel = model;
                file.openaiBaseURL = baseUrl;
                break;
            case api::EmbedderBackend::Fastembed: file.fastembedModel = model; break;
            case api::EmbedderBackend::Ollama:
                file.ollamaModel = model;
                file.ollamaBaseURL = baseUrl;
                break;
            }
            // The merged result is handed back to runTableSave, which reports it through m_status.
            return engine::EmbedderConfigPatcher::writeMerged(file);
        },
        // The client's own values, not the defaults written, are kept for the next launch.
        [client] {
            if (client)
                client->persistEmbedderConfig();
        });
}

} // namespace olvane::pages
