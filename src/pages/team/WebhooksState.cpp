#include "pages/team/WebhooksState.h"

#include "api/ServicesApi.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::WebhookEndpoint;

QMap<QString, QString> WebhooksState::testPayload()
{
    return {{u"source"_s, u"macos-app"_s}, {u"test"_s, u"true"_s}};
}

WebhooksState::WebhooksState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_scheduler(std::move(scheduler))
{
}

QCoro::Task<> WebhooksState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<WebhooksState> self(this);
    setEndpoints(ui::Loadable<Endpoints>::loading());
    auto result = co_await api::ServicesApi(requests).webhooks();
    if (!self)
        co_return;
    if (!result) {
        // The page let go of its requests: nothing to report.
        if (result.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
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
    if (!type) {
        flash(noEventsMessage, false);
        co_return;
    }
    const api::RequestContext requests = this->requests();
    QPointer<WebhooksState> self(this);
    auto sent = co_await api::ServicesApi(requests).triggerWebhook(model::triggerEvent(*type), testPayload());
    if (!self)
        co_return;
    if (!sent) {
        if (sent.error().kind() != api::ApiError::Kind::Cancelled)
            flash(ui::humanMessage(sent.error()), false);
        co_return;
    }
    flash(u"Test "_s + model::subscription(*type) + u" sent"_s, true);
    co_await reload();
}

QCoro::Task<> WebhooksState::deleteEndpoint(WebhookEndpoint endpoint)
{
    const api::RequestContext requests = this->requests();
    QPointer<WebhooksState> self(this);
    auto deleted = co_await api::ServicesApi(requests).deleteWebhook(endpoint.id);
    if (!self)
        co_return;
    if (!deleted) {
        if (deleted.error().kind() != api::ApiError::Kind::Cancelled)
            flash(ui::humanMessage(deleted.error()), false);
        co_return;
    }
    flash(deletedMessage, true);
    co_await reload();
}

void WebhooksState::flash(const QString &message, bool success)
{
    m_actionSuccess = success;
    m_actionMessage = message;
    Q_EMIT changed();
    m_scheduler(bannerShownFor, this, [this] {
        m_actionMessage.reset();
        Q_EMIT changed();
    });
}

} // namespace olvane::pages
