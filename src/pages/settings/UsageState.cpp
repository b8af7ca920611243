/*
 * Loads health, then the gateway usage, one after the other, checking after each await that the
 * state still exists. Emitting changed() after each value lets the card show health without
 * waiting for usage.
 */
#include "pages/settings/UsageState.h"

#include "api/GatewayApi.h"

#include <QPointer>

namespace olvane::pages {

UsageState::UsageState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
{
}

QCoro::Task<> UsageState::load()
{
    QPointer<UsageState> self(this);
    const api::RequestContext requests = this->requests();
    const auto health = co_await requests.get<model::HealthResponse>(QStringLiteral("/health"));
    if (!self)
        co_return;
    // Any failure clears the stored health rather than keeping an older value.
    m_health = health ? std::optional(*health) : std::nullopt;
    Q_EMIT changed();

    const auto usage = co_await api::GatewayApi(requests).proxyUsage(7);
    if (!self)
        co_return;
    m_proxyUsage = usage ? std::optional(*usage) : std::nullopt;
    Q_EMIT changed();
}

} // namespace olvane::pages
