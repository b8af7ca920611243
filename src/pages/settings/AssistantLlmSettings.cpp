/*
 * Wires the assistant's model settings to an LlmSettingsDraft and a PreferenceSaveStatus, and
 * re-emits their changed signals as its own so a view listens to a single signal. Every edit goes
 * through the draft, and the flags for what to show read the provider from the draft's values.
 */
#include "pages/settings/AssistantLlmSettings.h"

#include "api/ApiClient.h"
#include "pages/settings/SectionActions.h"

namespace olvane::pages {

AssistantLlmSettings::AssistantLlmSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_api(environment.api)
    , m_actions(environment.actions)
    , m_draft(new api::LlmSettingsDraft(environment.api, this))
    , m_status(new PreferenceSaveStatus(savedShownFor, std::move(scheduler), this))
{
    connect(m_draft, &api::LlmSettingsDraft::changed, this, &AssistantLlmSettings::changed);
    connect(m_status, &PreferenceSaveStatus::changed, this, &AssistantLlmSettings::changed);
}

bool AssistantLlmSettings::showsKey() const
{
    return api::needsKey(values().provider);
}

bool AssistantLlmSettings::showsModelAndBaseUrl() const
{
    // The model and base URL, and with them the reset button, show for every provider except Auto.
    return values().provider != api::LlmProvider::Auto;
}

QString AssistantLlmSettings::keyPlaceholder() const
{
    return values().provider == api::LlmProvider::OpenAi ? QStringLiteral("sk-…") : QStringLiteral("key");
}

void AssistantLlmSettings::chooseProvider(api::LlmProvider provider)
{
    edit([provider](api::LlmSettings &settings) { settings.switchProvider(provider); });
}

void AssistantLlmSettings::setApiKey(const QString &key)
{
    edit([&key](api::LlmSettings &settings) { settings.apiKey = key; });
}

void AssistantLlmSettings::setModel(const QString &model)
{
    edit([&model](api::LlmSettings &settings) { settings.model = model; });
}

void AssistantLlmSettings::setBaseUrl(const QString &url)
{
    edit([&url](api::LlmSettings &settings) { settings.baseUrl = url; });
}

void AssistantLlmSettings::resetToDefaults()
{
    edit([](api::LlmSettings &settings) { settings.resetEndpoint(); });
}

// The captures are copies and guarded pointers, so the save can run under its action key even if
// this section is gone before it finishes. What it saves is fixed at the moment save is called.
void AssistantLlmSettings::save()
{
    // The settings as the section shows them now are what is saved.
    runSave(m_actions, this, saveAction, [client = m_api, chosen = values(), draft = QPointer(m_draft), status = QPointer(m_status)] {
        return saveLlmDraft(client, chosen, draft, status);
    });
}

} // namespace olvane::pages
