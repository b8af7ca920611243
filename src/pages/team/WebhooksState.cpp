/*
 * Holds the webhooks page's data and runs its actions. load() fetches the endpoints into a
 * Loadable. test() and deleteEndpoint() each wrap one request in an action keyed by action name
 * and endpoint id; they flash the outcome into the shared ActionNote and reload after success.
 * m_started records the keys this object launched. This lets actionEnded() tell its own actions,
 * which reload by themselves, from ones an earlier page started, which it reloads for. A create
 * that ends well always reloads. ActionNote changes are forwarded as changed().
 */
#include "pages/team/WebhooksState.h"

#include "api/ServicesApi.h"
#include "pages/team/TeamActions.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::WebhookEndpoint;

// Sent as the payload of every test trigger.
QMap<QString, QString> WebhooksState::testPayload()
{
    return {{u"source"_s, u"macos-app"_s}, {u"test"_s, u"true"_s}};
}

namespace {

// Action names private to this file; they differ from the delegate's row action ids.
const QString testAction = u"test-webhook"_s;
const QString deleteAction = u"delete-webhook"_s;

// Not in a coroutine: g++ 12 miscompiles a braced list there.
QString keyFor(const QString &action, const QString &endpointId)
{
    // Keys are built per endpoint, so isTesting and isDeleting report one row's action without
    // affecting another row's.
    return team::actionKey(action, {endpointId});
}

} // namespace

// Loads on first show and reloads after a reconnect. The note belongs to this object and reports
// through changed(), which the view uses to redraw the banner.
WebhooksState::WebhooksState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_note(new team::ActionNote(bannerShownFor, std::move(scheduler), this))
{
    connect(m_note, &team::ActionNote::changed, this, &PageState::changed);
    followActions(u"team/"_s);
}

const std::optional<QString> &WebhooksState::actionMessage() const
{
    return m_note->message();
}

bool WebhooksState::actionSuccess() const
{
    return m_note->success();
}

QCoro::Task<std::optional<ActionOutcome>> WebhooksState::perform(const QString &key, const ActionContext::Work &work)
{
    // A key is marked as ours only when nothing runs under it yet. If an action already runs under
    // that key, perhaps started by an earlier page, the key stays unmarked so its end still
    // reloads in actionEnded.
    if (!isActionRunning(key))
        m_started.insert(key);
    return performAction(key, work);
}

void WebhooksState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // A created endpoint joins the list; a page opened again while an earlier one's test or
    // delete ran loads what it did.
    const bool ours = key.startsWith(team::actionKey(testAction, {})) || key.startsWith(team::actionKey(deleteAction, {}));
    // remove() returns false for a key absent from m_started, so a test or delete reloads here
    // only when this object did not start it. For example, a test of e1 started here is removed
    // without a reload, since test() reloads itself. The same key started by a closed page is
    // absent, so it reloads if it succeeded.
    if ((key == createKey() || (ours && !m_started.remove(key))) && !outcome.failed)
        reload();
}

bool WebhooksState::isTesting(const QString &endpointId) const
{
    return isActionRunning(keyFor(testAction, endpointId));
}

bool WebhooksState::isDeleting(const QString &endpointId) const
{
    return isActionRunning(keyFor(deleteAction, endpointId));
}

const QString &WebhooksState::createKey()
{
    // Built once. The empty argument list makes one key shared by every create, unlike the
    // per-endpoint keys.
    static const QString key = team::actionKey(u"create-webhook"_s, {});
    return key;
}

QCoro::Task<> WebhooksState::load()
{
    // The request context is taken before the first await. self then guards every later use of
    // this, because the object may be destroyed while the request is out.
    const api::RequestContext requests = this->requests();
    QPointer<WebhooksState> self(this);
    // Each load first switches to loading, so the spinner shows even when a list was already
    // shown.
    setEndpoints(ui::Loadable<Endpoints>::loading());
    auto result = co_await api::ServicesApi(requests).webhooks();
    if (!self)
        co_return;
    if (!result) {
        // The page let go of its requests: nothing to report.
        if (result.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        // A failure replaces the list with the readable message; the view's retry calls reload().
        setEndpoints(ui::Loadable<Endpoints>::failed(ui::humanMessage(result.error())));
        co_return;
    }
    setEndpoints(ui::Loadable<Endpoints>::loaded(*result));
}

void WebhooksState::setEndpoints(ui::Loadable<Endpoints> endpoints)
{
    m_endpoints = std::move(endpoints);
    Q_EMIT endpointsChanged();
    Q_EMIT changed();
}

QCoro::Task<> WebhooksState::test(WebhookEndpoint endpoint)
{
    // Only the first subscription is tried; the engine delivers the event to every endpoint
    // subscribed to it.
    const auto type = endpoint.events.isEmpty() ? std::nullopt
                                                : model::webhookEventTypeFromSubscription(endpoint.events.first());
    // This covers both an endpoint without subscriptions and a first subscription the model does
    // not recognise. Nothing is sent and no action is started then.
    if (!type) {
        flash(noEventsMessage, false);
        co_return;
    }
    const QPointer<WebhooksState> self(this);
    // Action requests, unlike load's, belong to the actions that the header says finish after the
    // page is left.
    const api::RequestContext requests = actionRequests();
    // The work captures copies of endpoint and type plus a guarded pointer, since it may run on
    // after this object is gone. It then only returns the failure text, which the header says is
    // told in the tray.
    const ActionContext::Work work = [self, requests, endpoint, type]() -> QCoro::Task<ActionOutcome> {
        auto sent = co_await api::ServicesApi(requests).triggerWebhook(model::triggerEvent(*type), testPayload());
        if (!sent) {
            const QString reason = ui::humanMessage(sent.error());
            if (self)
                self->flash(reason, false);
            co_return ActionOutcome::failure(u"Could not send a test event to "_s + endpoint.url + u": "_s + reason);
        }
        if (self)
            self->flash(u"Test "_s + model::subscription(*type) + u" sent"_s, true);
        co_return ActionOutcome::success();
    };
    // A missing outcome or a failed one skips the reload, and the list stays as it was.
    const auto outcome = co_await perform(keyFor(testAction, endpoint.id), work);
    if (self && outcome && !outcome->failed)
        co_await reload();
}

QCoro::Task<> WebhooksState::deleteEndpoint(WebhookEndpoint endpoint)
{
    const QPointer<WebhooksState> self(this);
    const api::RequestContext requests = actionRequests();
    const ActionContext::Work work = [self, requests, endpoint]() -> QCoro::Task<ActionOutcome> {
        auto deleted = co_await api::ServicesApi(requests).deleteWebhook(endpoint.id);
        if (!deleted) {
            const QString reason = ui::humanMessage(deleted.error());
            if (self)
                self->flash(reason, false);
            co_return ActionOutcome::failure(u"Could not delete the webhook "_s + endpoint.url + u": "_s + reason);
        }
        if (self)
            self->flash(deletedMessage, true);
        co_return ActionOutcome::success();
    };
    // Same flow as test. A success reloads here, while actionEnded only removes the key from
    // m_started because this object started it.
    const auto outcome = co_await perform(keyFor(deleteAction, endpoint.id), work);
    if (self && outcome && !outcome->failed)
        co_await reload();
}

void WebhooksState::flash(const QString &message, bool success)
{
    // Each flash starts its own timer in the note.
    m_note->flash(message, success);
}

} // namespace olvane::pages
