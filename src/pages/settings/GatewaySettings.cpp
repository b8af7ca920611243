/*
 * Keeps the gateway form in memory, applies the user's edits to it, reloads it from the [proxy]
 * table, and saves it through runTableSave. Saving merges the form into the table as it currently
 * stands in the file.
 */
#include "pages/settings/GatewaySettings.h"

#include "engine/config/ProxyConfigPatcher.h"

namespace olvane::pages {

GatewaySettings::GatewaySettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_actions(environment.actions)
    , m_status(new SaveStatus(savedShownFor, std::move(scheduler), this))
{
    // Relays the status's changes, so views follow one signal.
    connect(m_status, &SaveStatus::changed, this, &GatewaySettings::changed);
}

void GatewaySettings::edit(const std::function<void(GatewayForm &)> &change)
{
    // The edit is applied to a copy, so an edit that leaves the form equal emits nothing.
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
    // The form is captured by value when save is called, so edits made while the write runs are
    // not included.
    runTableSave(m_actions, m_status, QStringLiteral("settings/gateway/save"), QStringLiteral("the gateway settings"), [form = m_form] {
        // Starting from the file's current table keeps the fields that the form does not hold.
        engine::ProxySettings settings = engine::ProxyConfigPatcher::readCurrent();
        const engine::ProxySettings defaults;
        settings.enabled = form.enabled;
        // An emptied URL falls back to the default instead of being written empty.
        settings.backendURL = form.backendUrl.isEmpty() ? defaults.backendURL : form.backendUrl;
        settings.backendApiKey = form.apiKey;
        settings.injectFormat = form.injectFormat;
        settings.provider = form.provider;
        settings.autoSaveMemories = form.autoSave;
        // When parseWholeNumber yields nothing, for example for "abc", a default-constructed
        // ProxySettings supplies the value; the typed text in the form is left as it is.
        settings.requestTimeoutSecs = parseWholeNumber(form.timeout).value_or(defaults.requestTimeoutSecs);
        settings.maxRetries = parseWholeNumber(form.retries).value_or(defaults.maxRetries);
        return engine::ProxyConfigPatcher::writeMerged(settings);
    });
}

} // namespace olvane::pages
