/*
 * LlmSettings answers provider-dependent questions and keeps model and base URL in step when the
 * provider changes, through the ModelProviders helpers. LlmSettingsDraft lays per-field optional
 * edits over the client's current settings. values() starts from the client's settings and applies
 * each edit that is set. edit() compares a changed copy against values() and records only the
 * fields that differ. forEachField pairs each LlmSettings member with its Edits member, so
 * values(), isEdited() and edit() all cover the same fields. changed is emitted on an edit or a
 * discard, and forwarded from the client's signals.
 */
#include "api/LlmSettings.h"

#include "api/ApiClient.h"

namespace olvane::api {

bool LlmSettings::webSearchAvailable() const
{
    // Every other provider, Auto and Ollama included, returns false.
    return provider == LlmProvider::OpenAi || provider == LlmProvider::Anthropic;
}

QString LlmSettings::resolvedTranscriptionKey() const
{
    if (!transcriptionApiKey.isEmpty())
        return transcriptionApiKey;
    // Auto counts as OpenAI here, so for Anthropic or Ollama without their own transcription key
    // the result is empty.
    if (provider == LlmProvider::OpenAi || provider == LlmProvider::Auto)
        return apiKey;
    return QString();
}

void LlmSettings::switchProvider(LlmProvider next)
{
    // The old model and base URL decide what is kept, so they are read before being overwritten: a
    // model of "gpt-4o-mini" becomes "claude-sonnet-4-5" on switching to Anthropic, while a typed
    // "my-model" stays.
    const LlmEndpoint endpoint = endpointAfterProviderChange(next, {model, baseUrl});
    provider = next;
    model = endpoint.model;
    baseUrl = endpoint.baseUrl;
}

void LlmSettings::resetEndpoint()
{
    model = defaultModel(provider);
    baseUrl = defaultBaseUrl(provider);
}

LlmSettingsDraft::LlmSettingsDraft(ApiClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    // Without a client no signal is connected and values() gives defaults.
    if (!client)
        return;
    // Unedited fields show the client's values, so any change there changes values() too.
    for (auto signal :
         {&ApiClient::llmProviderChanged, &ApiClient::llmModelChanged, &ApiClient::llmApiKeyChanged, &ApiClient::llmBaseUrlChanged,
          &ApiClient::transcriptionEnabledChanged, &ApiClient::transcriptionApiKeyChanged, &ApiClient::webSearchEnabledChanged})
        connect(client, signal, this, &LlmSettingsDraft::changed);
}

template <typename Visit>
void LlmSettingsDraft::forEachField(Visit &&visit)
{
    // A field left out of this list would be neither applied by values() nor recorded by edit().
    visit(&LlmSettings::provider, &Edits::provider);
    visit(&LlmSettings::model, &Edits::model);
    visit(&LlmSettings::apiKey, &Edits::apiKey);
    visit(&LlmSettings::baseUrl, &Edits::baseUrl);
    visit(&LlmSettings::transcriptionEnabled, &Edits::transcriptionEnabled);
    visit(&LlmSettings::transcriptionApiKey, &Edits::transcriptionApiKey);
    visit(&LlmSettings::webSearchEnabled, &Edits::webSearchEnabled);
}

LlmSettings LlmSettingsDraft::values() const
{
    LlmSettings values = m_client ? m_client->llmSettings() : LlmSettings();
    forEachField([&](auto field, auto edit) {
        // An edit that is set wins even when it equals the client's value.
        if (m_edits.*edit)
            values.*field = *(m_edits.*edit);
    });
    return values;
}

bool LlmSettingsDraft::isEdited() const
{
    bool edited = false;
    forEachField([&](auto, auto edit) { edited = edited || (m_edits.*edit).has_value(); });
    return edited;
}

void LlmSettingsDraft::edit(const std::function<void(LlmSettings &)> &change)
{
    const LlmSettings before = values();
    LlmSettings after = before;
    change(after);
    // A change that alters nothing records no edit and emits nothing.
    if (after == before)
        return;
    forEachField([&](auto field, auto edit) {
        // before includes earlier edits, so a field changed back to the client's value stays an
        // edit holding that value.
        if (after.*field != before.*field)
            m_edits.*edit = after.*field;
    });
    Q_EMIT changed();
}

void LlmSettingsDraft::discard()
{
    // Emits nothing when there was nothing to drop.
    if (!isEdited())
        return;
    m_edits = {};
    Q_EMIT changed();
}

} // namespace olvane::api
