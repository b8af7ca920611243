#include "pages/settings/AssistantLlmSettings.h"

#include "api/ApiClient.h"

namespace olvane::pages {

AssistantLlmSettings::AssistantLlmSettings(api::ApiClient *api, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_api(api)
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
    if (m_api)
        m_api->persistLlmConfig();
    m_saved->raise();
}

} // namespace olvane::pages
