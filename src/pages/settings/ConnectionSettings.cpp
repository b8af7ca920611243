#include "pages/settings/ConnectionSettings.h"

#include "api/ApiClient.h"
#include "engine/KeychainStore.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olvane::pages {

ConnectionSettings::ConnectionSettings(api::ApiClient *api, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &ConnectionSettings::changed);
}

void ConnectionSettings::setUrlInput(const QString &url)
{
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
    if (m_api) {
        m_api->setBaseUrl(url);
        m_api->setAdminToken(m_tokenInput);
    }
    engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, url);
    engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, m_tokenInput);
    m_saved->raise();
}

void ConnectionSettings::clear()
{
    if (m_api)
        m_api->setAdminToken(QString());
    m_tokenInput.clear();
    engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, QString());
    Q_EMIT changed();
}

void ConnectionSettings::copyToken() const
{
    if (!canCopy())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(m_tokenInput, QClipboard::Clipboard);
}

} // namespace olvane::pages
