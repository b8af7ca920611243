#include "pages/settings/GatewaySettings.h"

#include "engine/config/ProxyConfigPatcher.h"

namespace olvane::pages {

GatewaySettings::GatewaySettings(DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &GatewaySettings::changed);
}

void GatewaySettings::edit(const std::function<void(GatewayForm &)> &change)
{
    GatewayForm edited = m_form;
    change(edited);
    if (edited == m_form)
        return;
    m_form = edited;
    Q_EMIT changed();
}

void GatewaySettings::hydrate()
{
    m_form = GatewayForm::fromFile();
    Q_EMIT changed();
}

void GatewaySettings::save()
{
    m_error.reset();
    engine::ProxySettings settings = engine::ProxyConfigPatcher::readCurrent();
    const engine::ProxySettings defaults;
    settings.enabled = m_form.enabled;
    settings.backendURL = m_form.backendUrl.isEmpty() ? defaults.backendURL : m_form.backendUrl;
    settings.backendApiKey = m_form.apiKey;
    settings.injectFormat = m_form.injectFormat;
    settings.provider = m_form.provider;
    settings.autoSaveMemories = m_form.autoSave;
    settings.requestTimeoutSecs = parseWholeNumber(m_form.timeout).value_or(defaults.requestTimeoutSecs);
    settings.maxRetries = parseWholeNumber(m_form.retries).value_or(defaults.maxRetries);
    if (const engine::SaveResult failed = engine::ProxyConfigPatcher::writeMerged(settings)) {
        m_error = failed->description();
        Q_EMIT changed();
        return;
    }
    m_saved->raise();
    Q_EMIT changed();
}

} // namespace olvane::pages
