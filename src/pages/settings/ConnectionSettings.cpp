/*
 * Holds the base URL and admin token being edited, applies them to the running API client and
 * stores them as preferences. The setters and hydrate only change the inputs and emit changed.
 * Save and clear run as named actions through runSave. Their work captures guarded pointers, so it
 * touches the client or the section only while each still exists. A write the store does not keep
 * yields a session-only sentence that replaces "Saved".
 */
#include "pages/settings/ConnectionSettings.h"

#include "api/ApiClient.h"
#include "engine/KeychainStore.h"
#include "pages/settings/SectionActions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olvane::pages {

namespace {

// Save and clear are separate actions, each under its own key.
const QString saveAction = QStringLiteral("settings/connection/save");
const QString clearAction = QStringLiteral("settings/connection/clear");

// A write kept for this session only ends the action as a failure carrying that sentence, so it is
// reported rather than a bare success.
ActionOutcome outcome(const std::optional<QString> &sessionOnly)
{
    return sessionOnly ? ActionOutcome::failure(*sessionOnly) : ActionOutcome::success();
}

} // namespace

ConnectionSettings::ConnectionSettings(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_api(environment.api)
    , m_actions(environment.actions)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &ConnectionSettings::changed);
}

void ConnectionSettings::setUrlInput(const QString &url)
{
    // An unchanged value emits nothing.
    if (url == m_urlInput)
        return;
    m_urlInput = url;
    Q_EMIT changed();
}

void ConnectionSettings::setTokenInput(const QString &token)
{
    if (token == m_tokenInput)
        return;
    m_tokenInput = token;
    Q_EMIT changed();
}

void ConnectionSettings::toggleReveal()
{
    m_revealToken = !m_revealToken;
    Q_EMIT changed();
}

void ConnectionSettings::hydrate()
{
    if (!m_api)
        return;
    // Overwrites both inputs, so any edit not yet saved is lost.
    m_urlInput = m_api->baseUrl();
    m_tokenInput = m_api->adminToken();
    Q_EMIT changed();
}

void ConnectionSettings::save()
{
    if (!canSave())
        return;
    // Taken as typed: spaces and odd URLs fail later, on the requests, where they are reported.
    const QString url = m_urlInput.isEmpty() ? api::ApiClient::defaultBaseUrlText : m_urlInput;
    const QString token = m_tokenInput;
    // Guarded copies: if the client or the section is destroyed before the work runs, that part of
    // it is skipped while the preferences are still written.
    const QPointer<api::ApiClient> client = m_api;
    const QPointer<ConnectionSettings> self(this);
    runSave(m_actions, this, saveAction, [client, self, url, token] {
        if (client) {
            client->setBaseUrl(url);
            client->setAdminToken(token);
        }
        // Both preferences are written (operator | evaluates both sides), and the sentence is
        // built from their combined result.
        const engine::PrefWrite write = engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, url)
            | engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, token);
        const std::optional<QString> notice = sessionOnlySentence(write, QStringLiteral("The admin token is kept"));
        if (self)
            self->showWrite(notice, true);
        return outcome(notice);
    });
}

void ConnectionSettings::clear()
{
    const QPointer<api::ApiClient> client = m_api;
    const QPointer<ConnectionSettings> self(this);
    // No canSave check here, so an empty token can still be cleared.
    runSave(m_actions, this, clearAction, [client, self] {
        if (client)
            client->setAdminToken(QString());
        const std::optional<QString> notice =
            sessionOnlySentence(engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, QString()),
                                QStringLiteral("The admin token is cleared"));
        if (self) {
            // Only the token input is emptied; the URL input is left as it was.
            self->m_tokenInput.clear();
            self->showWrite(notice, false);
        }
        return outcome(notice);
    });
}

void ConnectionSettings::showWrite(const std::optional<QString> &sessionOnly, bool confirm)
{
    m_sessionOnly = sessionOnly;
    // "Saved" is raised only for a confirmed write with no session-only sentence; a clear never
    // raises it.
    if (confirm && !sessionOnly)
        m_saved->raise();
    Q_EMIT changed();
}

void ConnectionSettings::copyToken() const
{
    if (!canCopy())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only the Clipboard mode is cleared and set, so the selection clipboard is never touched.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(m_tokenInput, QClipboard::Clipboard);
}

} // namespace olvane::pages
