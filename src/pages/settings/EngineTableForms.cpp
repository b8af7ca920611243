/*
 * Reads the engine's configuration tables into the gateway and cloud sync forms, and into the API
 * client's embedder settings. Each form starts from its struct defaults and is overwritten from
 * the patcher's current reading, with numbers turned into text for editing. hydrateEmbedder writes
 * straight into the client instead of building a form.
 */
#include "pages/settings/EngineTableForms.h"

#include "api/ApiClient.h"
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/SyncCredentials.h"
#include "engine/config/EmbedderConfigPatcher.h"
#include "engine/config/ProxyConfigPatcher.h"
#include "engine/config/SyncConfigPatcher.h"

namespace olvane::pages {

GatewayForm GatewayForm::fromFile()
{
    const engine::ProxySettings file = engine::ProxyConfigPatcher::readCurrent();
    GatewayForm form;
    form.enabled = file.enabled;
    form.backendUrl = file.backendURL;
    form.apiKey = file.backendApiKey;
    form.injectFormat = file.injectFormat;
    form.provider = file.provider;
    form.autoSave = file.autoSaveMemories;
    // Numbers become decimal text, because the form keeps what the user types.
    form.timeout = QString::number(file.requestTimeoutSecs);
    form.retries = QString::number(file.maxRetries);
    return form;
}

CloudSyncForm CloudSyncForm::fromFile()
{
    const engine::SyncSettings file = engine::SyncConfigPatcher::readCurrent();
    CloudSyncForm form;
    form.enabled = file.enabled;
    // An empty remote in the file is shown as the cloud service's base URL.
    form.remoteUrl = file.remoteURL.isEmpty() ? engine::CloudOAuthClient::baseUrl().toString() : file.remoteURL;
    // Connected only means an access token entry exists in the keychain; its validity is not
    // checked here.
    form.connected = engine::KeychainStore::getPref(engine::SyncCredentials::accessTokenKey).has_value();
    // Integer minutes: 900 s gives "15", 90 s gives "1", and anything under 60, including 0, gives
    // "1".
    form.intervalMins = QString::number(file.intervalSecs >= 60 ? file.intervalSecs / 60 : 1);
    form.includeBlocks = file.includeBlocks;
    form.includeGraph = file.includeGraph;
    form.pullEnabled = file.pullEnabled;
    return form;
}

void hydrateEmbedder(api::ApiClient &client)
{
    const engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
    // An unrecognised backend value leaves the client's current backend, and the switch below
    // fills in that backend's fields.
    if (const auto backend = api::embedderBackendFromRawValue(file.backend))
        client.setEmbedderBackend(*backend);
    switch (client.embedderBackend()) {
    case api::EmbedderBackend::OpenAi:
        client.setEmbedderApiKey(file.openaiApiKey);
        client.setEmbedderModel(file.openaiModel);
        client.setEmbedderBaseUrl(file.openaiBaseURL);
        break;
    case api::EmbedderBackend::Fastembed:
        client.setEmbedderModel(file.fastembedModel);
        // Fastembed has no base URL, so it is cleared. The key is set only for OpenAI; the other
        // backends leave it as it was.
        client.setEmbedderBaseUrl(QString());
        break;
    case api::EmbedderBackend::Ollama:
        client.setEmbedderModel(file.ollamaModel);
        client.setEmbedderBaseUrl(file.ollamaBaseURL);
        break;
    }
}

} // namespace olvane::pages
