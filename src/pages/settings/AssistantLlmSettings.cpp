#include "pages/settings/AssistantLlmSettings.h"

#include "api/ApiClient.h"
#include "pages/settings/SectionActions.h"

namespace olvane::pages {

AssistantLlmSettings::AssistantLlmSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_api(environment.api)
    , m_actions(environment.actions)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &AssistantLlmSettings::changed);
    if (m_api)
        connect(m_api, &api::ApiClient::llmProviderChanged, this, &AssistantLlmSettings::changed);
}

bool AssistantLlmSettings::showsKey() const
{
    return m_api && api::needsKey(m_api->llmProvider());
}

bool AssistantLlmSettings::showsModelAndBaseUrl() const
{
    return m_api && m_api->llmProvider() != api::LlmProvider::Auto;
}

QString AssistantLlmSettings::keyPlaceholder() const
{
    return m_api && m_api->llmProvider() == api::LlmProvider::OpenAi ? QStringLiteral("sk-…") : QStringLiteral("key");
}

void AssistantLlmSettings::chooseProvider(api::LlmProvider provider)
{
    if (!m_api)
        return;
    m_api->switchLlmProvider(provider);
}

void AssistantLlmSettings::resetToDefaults()
{
    if (!m_api)
        return;
    const api::LlmProvider provider = m_api->llmProvider();
    m_api->setLlmModel(api::defaultModel(provider));
    m_api->setLlmBaseUrl(api::defaultBaseUrl(provider));
}

void AssistantLlmSettings::save()
{
    const QPointer<api::ApiClient> client = m_api;
    const QPointer<AssistantLlmSettings> self(this);
    runSave(m_actions, this, QStringLiteral("settings/assistant/save"), [client, self] {
        // The client holds the values as edited; they are what is stored.
        if (client)
            client->persistLlmConfig();
        if (self)
            self->m_saved->raise();
        return ActionOutcome::success();
    });
}

} // namespace olvane::pages
