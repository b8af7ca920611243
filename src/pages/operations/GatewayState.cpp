#include "pages/operations/GatewayState.h"

#include "api/GatewayApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using model::ProxyTurnRecord;

namespace {

bool cancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

GatewayState::GatewayState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_scheduler(std::move(scheduler))
{ }

QCoro::Task<> GatewayState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<GatewayState> self(this);
    m_loadingFirstPage = true;
    Q_EMIT changed();
    auto page = co_await api::GatewayApi(requests).proxyTurns(pageSize, 0);
    if (!self)
        co_return;
    m_loadingFirstPage = false;
    if (!page) {
        if (!cancelled(page.error()))
            m_loadError = ui::humanMessage(page.error());
        Q_EMIT changed();
        co_return;
    }
    ++m_listGeneration;
    m_turns = *page;
    m_loadError.reset();
    m_canLoadMore = m_turns.size() == pageSize;
    Q_EMIT changed();
}

QCoro::Task<> GatewayState::loadMore()
{
    if (m_loadingMore)
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<GatewayState> self(this);
    const int generation = m_listGeneration;
    m_loadingMore = true;
    Q_EMIT changed();
    auto page = co_await api::GatewayApi(requests).proxyTurns(pageSize, m_turns.size());
    if (!self)
        co_return;
    m_loadingMore = false;
    if (!page) {
        if (cancelled(page.error()))
            Q_EMIT changed();
        else
            flashFeedbackError(ui::humanMessage(page.error()));
        co_return;
    }
    // Its offset was counted on a list a reload has replaced since.
    if (generation == m_listGeneration) {
        m_turns.append(*page);
        m_canLoadMore = page->size() == pageSize;
    }
    Q_EMIT changed();
}

void GatewayState::select(const ProxyTurnRecord &turn)
{
    m_selected = turn;
    Q_EMIT changed();
}

QCoro::Task<> GatewayState::submitFeedback(QString turnId, qint64 rating)
{
    const api::RequestContext requests = this->requests();
    QPointer<GatewayState> self(this);
    m_ratingInFlight = turnId;
    Q_EMIT changed();
    auto sent = co_await api::GatewayApi(requests).submitTurnFeedback(turnId, rating, std::nullopt);
    if (!self)
        co_return;
    if (sent) {
        const auto listed =
            std::find_if(m_turns.begin(), m_turns.end(), [&](const ProxyTurnRecord &turn) { return turn.turnId == turnId; });
        if (listed != m_turns.end()) {
            listed->rating = rating;
            if (m_selected && m_selected->turnId == turnId)
                m_selected = *listed;
        }
    } else if (!cancelled(sent.error())) {
        m_ratingInFlight.reset();
        flashFeedbackError(ui::humanMessage(sent.error()));
        co_return;
    }
    m_ratingInFlight.reset();
    Q_EMIT changed();
}

void GatewayState::flashFeedbackError(const QString &message)
{
    m_feedbackError = message;
    Q_EMIT changed();
    m_scheduler(toastShownFor, this, [this] {
        m_feedbackError.reset();
        Q_EMIT changed();
    });
}

} // namespace olvane::pages
