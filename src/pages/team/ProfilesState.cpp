/*
 * Implements the profiles page state. The limit, selection and new-profile form setters each emit
 * changed for the view. load fetches up to the limit and drops answers from loads that a later
 * load has replaced. createProfile runs as a shared action under createKey: it saves a seed trait,
 * reloads and picks the new user id. actionEnded reloads only after a create that another page
 * started.
 */
#include "pages/team/ProfilesState.h"

#include "api/LibraryApi.h"
#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

// Built once and shared by followActions, isActionRunning and performAction, so every instance of
// this state refers to the same create action.
const QString createKey = team::actionKey(u"create-profile"_s, {});

} // namespace

ProfilesState::ProfilesState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_note(new team::ActionNote(noteShownFor, std::move(scheduler), this))
{
    connect(m_note, &team::ActionNote::changed, this, &PageState::changed);
    followActions(createKey);
}

bool ProfilesState::createBusy() const
{
    // True while the action runs, including one started elsewhere, and also during this page's
    // reload-and-pick step after the action finishes.
    return m_createBusy || isActionRunning(createKey);
}

bool ProfilesState::canCreate() const
{
    return !createBusy() && !team::trimSpacesAndTabs(m_newUserId).isEmpty();
}

void ProfilesState::setLimit(int limit)
{
    // Examples: 5 clamps to 10 and 600 to 500. A clamped value equal to the current limit neither
    // emits nor reloads.
    limit = std::clamp(limit, minimumLimit, maximumLimit);
    if (limit == m_limit)
        return;
    m_limit = limit;
    Q_EMIT changed();
    reload();
}

void ProfilesState::select(const QString &userId)
{
    if (m_selected == userId)
        return;
    m_selected = userId;
    Q_EMIT changed();
}

void ProfilesState::toggleNewProfile()
{
    m_showNewProfile = !m_showNewProfile;
    Q_EMIT changed();
}

void ProfilesState::setNewUserId(const QString &userId)
{
    m_newUserId = userId;
    Q_EMIT changed();
}

void ProfilesState::cancelNewProfile()
{
    m_showNewProfile = false;
    m_newUserId.clear();
    Q_EMIT changed();
}

QCoro::Task<> ProfilesState::load()
{
    const api::RequestContext requests = this->requests();
    // The state can be destroyed during the await; self becomes null then, and the check below
    // returns early.
    QPointer<ProfilesState> self(this);
    // Load A gets 1 and load B gets 2. If A answers last, it sees 2 ≠ 1 and returns without
    // touching the profiles or the error.
    const quint64 generation = ++m_generation;
    auto result = co_await api::LibraryApi(requests).profiles(m_limit);
    if (!self || generation != m_generation)
        co_return;
    if (result) {
        m_profiles = *result;
        m_error.reset();
    } else if (result.error().kind() != api::ApiError::Kind::Cancelled) {
        m_error = ui::humanMessage(result.error());
    } else {
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> ProfilesState::createProfile()
{
    const QString userId = team::trimSpacesAndTabs(m_newUserId);
    // Blocks a blank id and a second create while one is running or picking.
    if (userId.isEmpty() || createBusy())
        co_return;
    const QPointer<ProfilesState> self(this);
    const api::RequestContext requests = actionRequests();
    // The work lambda captures only copies, not this. It stores its ApiError in failure, which is
    // rethrown here after the action returns.
    const ButtonFailure failure;
    const ActionContext::Work work = [requests, userId, failure]() -> QCoro::Task<ActionOutcome> {
        auto saved = co_await api::LibraryApi(requests).saveTrait(userId, seedKey, seedValue, seedConfidence, seedSource);
        if (!saved) {
            failure.keep(std::make_exception_ptr(saved.error()));
            co_return ActionOutcome::failure(u"Could not create profile "_s + userId + u": "_s + ui::humanMessage(saved.error()));
        }
        co_return ActionOutcome::success();
    };
    // Set before the action starts, so actionEnded skips its reload for this create. The reload
    // happens below instead, followed by the pick.
    m_createdHere = true;
    const auto outcome = co_await performAction(createKey, work);
    if (!self || !outcome)
        co_return;
    failure.rethrow();
    m_createBusy = true; // until the new profile is picked
    m_showNewProfile = false;
    m_newUserId.clear();
    Q_EMIT changed();
    co_await reload();
    if (!self)
        co_return;
    // The new profile may fall beyond the limit. It is then missing from the list, and the
    // selection is cleared instead of pointing at it.
    const bool listed = std::any_of(m_profiles.cbegin(), m_profiles.cend(),
                                    [&userId](const model::UserProfile &p) { return p.userId == userId; });
    m_selected = listed ? std::optional(userId) : std::nullopt;
    m_createBusy = false;
    Q_EMIT changed();
}

void ProfilesState::actionEnded(const QString &, const ActionOutcome &outcome)
{
    // The page that created it loads and picks the profile itself; another one loads now.
    if (!std::exchange(m_createdHere, false) && !outcome.failed)
        reload();
}

} // namespace olvane::pages
