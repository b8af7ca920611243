#include "pages/team/NewWebhookState.h"

#include "api/ServicesApi.h"
#include "pages/team/TeamFormat.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::WebhookEventType;

NewWebhookState::NewWebhookState(QPointer<api::ApiClient> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

void NewWebhookState::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT changed();
}

void NewWebhookState::setSecret(const QString &secret)
{
    if (secret == m_secret)
        return;
    m_secret = secret;
    Q_EMIT changed();
}

void NewWebhookState::setSelected(WebhookEventType type, bool selected)
{
    if (selected == m_selected.contains(type))
        return;
    if (selected)
        m_selected.insert(type);
    else
        m_selected.remove(type);
    Q_EMIT changed();
}

bool NewWebhookState::canSave() const
{
    const bool web = m_url.startsWith(u"http://"_s) || m_url.startsWith(u"https://"_s);
    return web && m_url.size() > initialUrl.size() && !team::trimSpacesAndTabs(m_secret).isEmpty() && !m_selected.isEmpty();
}

QStringList NewWebhookState::eventsToSend() const
{
    QStringList events;
    for (WebhookEventType type : model::allWebhookEventTypes()) {
        if (m_selected.contains(type))
            events.append(model::subscription(type));
    }
    return events;
}

QCoro::Task<void> NewWebhookState::save()
{
    if (m_error) {
        m_error.reset();
        Q_EMIT changed();
    }
    QPointer<NewWebhookState> self(this);
    // The application's request: closing the sheet does not take back an endpoint already sent.
    const auto reply = co_await api::ServicesApi(api::RequestContext(m_api))
                             .createWebhook(team::trimSpacesAndTabs(m_url), team::trimSpacesAndTabs(m_secret), eventsToSend());
    if (!self)
        co_return;
    if (!reply) {
        m_error = ui::humanMessage(reply.error());
        Q_EMIT changed();
        throw reply.error();
    }
    Q_EMIT created();
}

} // namespace olvane::pages
