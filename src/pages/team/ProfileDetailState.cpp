#include "pages/team/ProfileDetailState.h"

#include "api/LibraryApi.h"
#include "pages/team/TeamFormat.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

namespace {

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

ProfileDetailState::ProfileDetailState(const PageEnvironment &environment, QString userId, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_userId(std::move(userId))
{
}

QCoro::Task<> ProfileDetailState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<ProfileDetailState> self(this);
    const api::LibraryApi library(requests);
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
    if (traits)
        m_traits = *traits;
    else if (!cancelled(traits.error()) && !m_traitsError)
        m_traitsError = ui::humanMessage(traits.error());
    Q_EMIT changed();
}

QCoro::Task<void> ProfileDetailState::saveTrait()
{
    m_saveError.reset();
    Q_EMIT changed();
    const QString key = team::trimSpacesAndTabs(m_editKey);
    const QString value = team::trimSpacesAndTabs(m_editValue);
    const api::RequestContext requests = this->requests();
    QPointer<ProfileDetailState> self(this);
    auto saved = co_await api::LibraryApi(requests).saveTrait(m_userId, key, value, m_editConfidence, m_editSource);
    if (!self)
        co_return;
    if (!saved) {
        m_saveError = saved.error().description();
        Q_EMIT changed();
        throw saved.error();
    }
    m_showAddTrait = false;
    m_editKey.clear();
    m_editValue.clear();
    m_editConfidence = defaultConfidence;
    m_traitsError.reset();
    Q_EMIT changed();
    co_await reloadTraits(requests);
}

QCoro::Task<> ProfileDetailState::deleteTrait(model::UserTrait trait)
{
    const api::RequestContext requests = this->requests();
    QPointer<ProfileDetailState> self(this);
    auto deleted = co_await api::LibraryApi(requests).deleteTrait(m_userId, trait.key);
    if (!self)
        co_return;
    if (deleted)
        m_traitsError.reset();
    else if (!cancelled(deleted.error()))
        m_traitsError = ui::humanMessage(deleted.error());
    Q_EMIT changed();
    co_await reloadTraits(requests);
}

} // namespace olvane::pages
