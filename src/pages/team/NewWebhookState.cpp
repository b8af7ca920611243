/*
 * Holds the new-webhook form and runs its create as an application action. Setters emit changed
 * only on a real change; the ActionContext's started and finished signals emit it too, so
 * isSaving() is read again. save() copies trimmed values into a work closure handed to the
 * ActionContext. On failure the closure reports to this state if it still exists, else to the
 * owner page. After the action the kept failure is rethrown, and created is emitted only on
 * success.
 */
#include "pages/team/NewWebhookState.h"

#include "api/ServicesApi.h"
#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "pages/team/WebhooksState.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::WebhookEventType;

NewWebhookState::NewWebhookState(ActionContext *actions, QPointer<WebhooksState> owner, QObject *parent)
    : QObject(parent)
    , m_actions(actions)
    , m_owner(std::move(owner))
{
    // Any action's start or finish emits changed, not just this form's.
    if (actions) {
        connect(actions, &ActionContext::started, this, &NewWebhookState::changed);
        connect(actions, &ActionContext::finished, this, &NewWebhookState::changed);
    }
}

bool NewWebhookState::isSaving() const
{
    return m_actions && m_actions->isRunning(WebhooksState::createKey());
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
    // Selecting a type that is already selected, or clearing one that is not, returns without a
    // signal.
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
    // A previous failure's wording goes before the new try starts.
    if (m_error) {
        m_error.reset();
        Q_EMIT changed();
    }
    if (!m_actions)
        co_return;
    // Everything the work needs is copied now, so later edits or the state's destruction cannot
    // change what is sent.
    const QPointer<NewWebhookState> self(this);
    const QPointer<WebhooksState> owner = m_owner;
    const api::RequestContext requests = m_actions->requests();
    const QString url = team::trimSpacesAndTabs(m_url);
    const QString secret = team::trimSpacesAndTabs(m_secret);
    const QStringList events = eventsToSend();
    const ButtonFailure failure;
    const ActionContext::Work work = [self, owner, requests, url, secret, events, failure]() -> QCoro::Task<ActionOutcome> {
        const auto reply = co_await api::ServicesApi(requests).createWebhook(url, secret, events);
        if (!reply) {
            // Kept so rethrow() after the action can throw the engine's error to the button.
            failure.keep(std::make_exception_ptr(reply.error()));
            const QString reason = ui::humanMessage(reply.error());
            const QString sentence = u"Could not create the webhook "_s + url + u": "_s + reason;
            if (self) {
                self->m_error = reason;
                Q_EMIT self->changed();
            } else if (owner) {
                owner->flash(sentence, false);
            }
            co_return ActionOutcome::failure(sentence);
        }
        co_return ActionOutcome::success();
    };
    const ActionStart start{WebhooksState::createKey(), owner ? static_cast<QObject *>(owner.data()) : this, ActionSpan::brief};
    const auto outcome = co_await m_actions->perform(start, work);
    // If the state is gone or perform gave no outcome, nothing is rethrown and created is not
    // emitted.
    if (!self || !outcome)
        co_return;
    // Throws only when the work kept a failure, so created below follows success alone.
    failure.rethrow();
    Q_EMIT created();
}

} // namespace olvane::pages
