/*
 * Loads one user's profile and traits and runs trait saves and deletes as team actions. load()
 * starts both requests before awaiting either, publishing the profile and then the traits, each
 * with its own changed. Each action goes through perform(), which notes in m_started the keys this
 * pane itself started. actionEnded then reloads for an action about this user that ended without
 * this pane having started it. A cancelled request leaves the held data and error as they were.
 */
#include "pages/team/ProfileDetailState.h"

#include "api/LibraryApi.h"
#include "pages/team/ProfilesState.h"
#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

// An action on one user's traits ("team/delete-trait/ana/tone").
QString traitAction(const QString &action, const QString &userId, const QString &record = {})
{
    // Only a null record is dropped from the key; the default argument is null, so
    // traitAction("save-trait", "ana") carries just "ana".
    return team::actionKey(action, record.isNull() ? QStringList{userId} : QStringList{userId, record});
}

bool cancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

const QStringList &ProfileDetailState::sources()
{
    static const QStringList list{QStringLiteral("explicit"), QStringLiteral("inferred")};
    return list;
}

ProfileDetailState::ProfileDetailState(const PageEnvironment &environment, QString userId, QPointer<ProfilesState> owner, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_userId(std::move(userId))
    , m_owner(std::move(owner))
{
    followActions(u"team/"_s);
}

QCoro::Task<std::optional<ActionOutcome>> ProfileDetailState::perform(const QString &key, const ActionContext::Work &work)
{
    // A key already running was started by an earlier pane, so it is not recorded here and its end
    // reloads this pane through actionEnded.
    if (!isActionRunning(key))
        m_started.insert(key);
    return team::performPaneAction(*this, m_owner, key, work);
}

void ProfileDetailState::actionEnded(const QString &key, const ActionOutcome &)
{
    // A pane made again while an earlier one's action ran learns what it did.
    if (!m_started.remove(key) && team::keyConcerns(key, m_userId))
        reload();
}

QCoro::Task<> ProfileDetailState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<ProfileDetailState> self(this);
    const api::LibraryApi library(requests);
    // Both tasks are created before the first await, so the profile and traits requests are in
    // flight together.
    auto profileTask = library.profile(m_userId);
    auto traitsTask = library.traits(m_userId);
    auto profile = co_await profileTask;
    if (!self)
        co_return;
    if (profile) {
        m_profile = *profile;
        m_error.reset();
    } else if (!cancelled(profile.error())) {
        m_profile.reset();
        m_error = ui::humanMessage(profile.error());
    }
    Q_EMIT changed();
    auto traits = co_await traitsTask;
    if (!self)
        co_return;
    if (traits) {
        m_traits = *traits;
        m_traitsError.reset();
    } else if (!cancelled(traits.error())) {
        // A traits failure keeps the listed traits and only sets the wording.
        m_traitsError = ui::humanMessage(traits.error());
    }
    Q_EMIT changed();
}

bool ProfileDetailState::canSave() const
{
    return !team::trimSpacesAndTabs(m_editKey).isEmpty() && !team::trimSpacesAndTabs(m_editValue).isEmpty();
}

void ProfileDetailState::toggleAddTrait()
{
    m_showAddTrait = !m_showAddTrait;
    Q_EMIT changed();
}

void ProfileDetailState::setEditKey(const QString &key)
{
    m_editKey = key;
    Q_EMIT changed();
}

void ProfileDetailState::setEditValue(const QString &value)
{
    m_editValue = value;
    Q_EMIT changed();
}

void ProfileDetailState::setEditConfidence(double confidence)
{
    // 1.4 becomes 1.0 and -0.2 becomes 0.0.
    m_editConfidence = std::clamp(confidence, 0.0, 1.0);
    Q_EMIT changed();
}

void ProfileDetailState::setEditSource(const QString &source)
{
    m_editSource = source;
    Q_EMIT changed();
}

QCoro::Task<> ProfileDetailState::reloadTraits(api::RequestContext requests)
{
    QPointer<ProfileDetailState> self(this);
    auto traits = co_await api::LibraryApi(requests).traits(m_userId);
    if (!self)
        co_return;
    // Success does not clear traitsError and a failure does not replace an existing one; callers
    // reset it before or after as their outcome needs.
    if (traits)
        m_traits = *traits;
    else if (!cancelled(traits.error()) && !m_traitsError)
        m_traitsError = ui::humanMessage(traits.error());
    Q_EMIT changed();
}

bool ProfileDetailState::isSavingTrait() const
{
    return isActionRunning(traitAction(u"save-trait"_s, m_userId));
}

QCoro::Task<void> ProfileDetailState::saveTrait()
{
    m_saveError.reset();
    Q_EMIT changed();
    const QPointer<ProfileDetailState> self(this);
    const QPointer<ProfilesState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const QString userId = m_userId;
    const QString key = team::trimSpacesAndTabs(m_editKey);
    const QString value = team::trimSpacesAndTabs(m_editValue);
    const double confidence = m_editConfidence;
    const QString source = m_editSource;
    const ButtonFailure failure;
    const ActionContext::Work work = [self, owner, requests, userId, key, value, confidence, source,
                                      failure]() -> QCoro::Task<ActionOutcome> {
        auto saved = co_await api::LibraryApi(requests).saveTrait(userId, key, value, confidence, source);
        if (!saved) {
            failure.keep(std::make_exception_ptr(saved.error()));
            const QString sentence = u"Could not save trait "_s + key + u" of "_s + userId + u": "_s + ui::humanMessage(saved.error());
            if (self) {
                // The pane shows the error's description, while the sentence for the page and tray
                // uses the wording for people.
                self->m_saveError = saved.error().description();
                Q_EMIT self->changed();
            } else if (owner) {
                owner->note()->flash(sentence, false);
            }
            co_return ActionOutcome::failure(sentence);
        }
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await perform(traitAction(u"save-trait"_s, userId), work);
    // A pane gone or an action with no outcome stops here, leaving the form as it was.
    if (!self || !outcome)
        co_return;
    // Throws on a refusal before the reset below, so the form keeps the typed values for another
    // try.
    failure.rethrow();
    m_showAddTrait = false;
    m_editKey.clear();
    m_editValue.clear();
    m_editConfidence = defaultConfidence;
    m_traitsError.reset();
    Q_EMIT changed();
    // Reload with the pane's own requests, not the action's, since this runs only while the pane
    // exists.
    co_await reloadTraits(this->requests());
}

bool ProfileDetailState::isDeletingTrait(const QString &key) const
{
    return isActionRunning(traitAction(u"delete-trait"_s, m_userId, key));
}

QCoro::Task<> ProfileDetailState::deleteTrait(model::UserTrait trait)
{
    const QPointer<ProfileDetailState> self(this);
    const QPointer<ProfilesState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const QString userId = m_userId;
    // The trait is captured by value, so its key is still there after the pane and its list are
    // gone.
    const ActionContext::Work work = [self, owner, requests, userId, trait]() -> QCoro::Task<ActionOutcome> {
        auto deleted = co_await api::LibraryApi(requests).deleteTrait(userId, trait.key);
        std::optional<ActionOutcome> outcome;
        if (!deleted) {
            const QString reason = ui::humanMessage(deleted.error());
            const QString sentence = u"Could not delete trait "_s + trait.key + u" of "_s + userId + u": "_s + reason;
            if (self) {
                self->m_traitsError = reason;
                Q_EMIT self->changed();
            } else if (owner) {
                owner->note()->flash(sentence, false);
            }
            outcome = ActionOutcome::failure(sentence);
        } else if (self) {
            self->m_traitsError.reset();
            Q_EMIT self->changed();
        }
        // The traits reload after a delete whether it worked or not.
        if (self)
            co_await self->reloadTraits(self->requests());
        co_return outcome.value_or(ActionOutcome::success());
    };
    co_await perform(traitAction(u"delete-trait"_s, userId, trait.key), work);
}

} // namespace olvane::pages
