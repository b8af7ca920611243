/*
 * Drives the gateway review page's data. load fetches the first page at offset 0, loadMore appends
 * the next page at the current list size, and submitFeedback runs a rating as an action keyed by
 * turn that writes the accepted rating into the list and the selected copy. Every change emits
 * changed() for the view. m_listGeneration ties each next page to the list it was asked for.
 * m_started marks the ratings this instance began, so that actionEnded can tell them from ratings
 * begun by an earlier page.
 */
#include "pages/operations/GatewayState.h"

#include "api/GatewayApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::ProxyTurnRecord;

namespace {

// Each rating's action key is this prefix plus the turn id, so turn "t7" is rated under
// "gateway/rate/t7".
const QString ratingPrefix = u"gateway/rate/"_s;

bool cancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

GatewayState::GatewayState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_scheduler(std::move(scheduler))
{
    followActions(ratingPrefix);
}

bool GatewayState::isRating(const QString &turnId) const
{
    return isActionRunning(ratingPrefix + turnId);
}

std::optional<QString> GatewayState::ratingInFlight() const
{
    // Only the selected turn counts here; a rating running for another listed turn still gives
    // nullopt.
    return m_selected && isRating(m_selected->turnId) ? std::optional(m_selected->turnId) : std::nullopt;
}

// remove() consumes a key this instance started; only a key it did not start that ended in success
// reloads.
void GatewayState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // A page opened again while an earlier one's rating ran shows the rating the engine now holds.
    if (!m_started.remove(key) && !outcome.failed)
        reload();
}

QCoro::Task<> GatewayState::load()
{
    const api::RequestContext requests = this->requests();
    // Checked right after the await, so a state destroyed meanwhile is never touched.
    QPointer<GatewayState> self(this);
    m_loadingFirstPage = true;
    Q_EMIT changed();
    auto page = co_await api::GatewayApi(requests).proxyTurns(pageSize, 0);
    if (!self)
        co_return;
    m_loadingFirstPage = false;
    if (!page) {
        // A failure keeps the listed turns; a cancellation also leaves any earlier error wording
        // as it was.
        if (!cancelled(page.error()))
            m_loadError = ui::humanMessage(page.error());
        Q_EMIT changed();
        co_return;
    }
    // Bumping the generation makes a next page still in flight for the old list drop its turns.
    ++m_listGeneration;
    m_turns = *page;
    m_loadError.reset();
    // A full page of 50 offers more; a page of 37 ends paging. With exactly 100 turns, a third
    // request returns 0 and turns it off.
    m_canLoadMore = m_turns.size() == pageSize;
    Q_EMIT changed();
}

QCoro::Task<> GatewayState::loadMore()
{
    // A second call while one page is on its way returns at once.
    if (m_loadingMore)
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<GatewayState> self(this);
    const int generation = m_listGeneration;
    m_loadingMore = true;
    Q_EMIT changed();
    // The offset is the current count: after 100 turns, the request starts at 100.
    auto page = co_await api::GatewayApi(requests).proxyTurns(pageSize, m_turns.size());
    if (!self)
        co_return;
    m_loadingMore = false;
    if (!page) {
        // A cancellation only redraws to drop the footer spinner; other failures go to the toast,
        // which emits changed itself.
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
    const QPointer<GatewayState> self(this);
    const api::RequestContext requests = actionRequests();
    // The work captures values and the guarded pointer, not this, so it can end after this state
    // is gone and still report its outcome.
    const ActionContext::Work work = [self, requests, turnId, rating]() -> QCoro::Task<ActionOutcome> {
        auto sent = co_await api::GatewayApi(requests).submitTurnFeedback(turnId, rating, std::nullopt);
        if (!sent) {
            const QString reason = ui::humanMessage(sent.error());
            if (self)
                self->flashFeedbackError(reason);
            co_return ActionOutcome::failure(u"Could not rate the turn: "_s + reason);
        }
        if (self)
            self->applyRating(turnId, rating);
        co_return ActionOutcome::success();
    };
    const QString key = ratingPrefix + turnId;
    // A repeat tap while that turn's rating runs adds nothing to m_started.
    if (!isActionRunning(key))
        m_started.insert(key);
    co_await performAction(key, work);
}

void GatewayState::applyRating(const QString &turnId, qint64 rating)
{
    const auto listed = std::find_if(m_turns.begin(), m_turns.end(), [&](const ProxyTurnRecord &turn) { return turn.turnId == turnId; });
    // A turn no longer listed changes nothing, not even the selected copy.
    if (listed != m_turns.end()) {
        listed->rating = rating;
        if (m_selected && m_selected->turnId == turnId)
            m_selected = *listed;
    }
    Q_EMIT changed();
}

void GatewayState::flashFeedbackError(const QString &message)
{
    m_feedbackError = message;
    Q_EMIT changed();
    // Timers are not cancelled: flashes at 0 s and 2 s leave the second message shown only until 3
    // s.
    m_scheduler(toastShownFor, this, [this] {
        m_feedbackError.reset();
        Q_EMIT changed();
    });
}

} // namespace olvane::pages
