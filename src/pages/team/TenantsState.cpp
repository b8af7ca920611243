/*
 * Holds the tenants page's data: the loaded list, the picked tenant and the create form. load
 * fetches the list and drops any result that a newer load has overtaken. createTenant sends the
 * form as an action and reloads. actionEnded hears every action under the team prefix and reloads
 * after tenant creates, renames and deletions, whichever page began them.
 */
#include "pages/team/TenantsState.h"

#include "api/TenantsApi.h"
#include "pages/team/TeamActions.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::Tenant;

namespace {

// One fixed key for creation, so isCreating and actionEnded both test this one key.
const QString createKey = team::actionKey(u"create-tenant"_s, {});

} // namespace

TenantsState::TenantsState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_note(new team::ActionNote(noteShownFor, std::move(scheduler), this))
{
    // Changes to the note count as page changes, so the view redraws its banner.
    connect(m_note, &team::ActionNote::changed, this, &PageState::changed);
    followActions(u"team/"_s);
}

bool TenantsState::isCreating() const
{
    return isActionRunning(createKey);
}

void TenantsState::setNewName(const QString &name)
{
    // Equal text changes nothing and sends no signal.
    if (name == m_newName)
        return;
    m_newName = name;
    Q_EMIT changed();
}

void TenantsState::setNewSlug(const QString &slug)
{
    if (slug == m_newSlug)
        return;
    m_newSlug = slug;
    Q_EMIT changed();
}

void TenantsState::toggleCreate()
{
    m_showCreate = !m_showCreate;
    Q_EMIT changed();
}

void TenantsState::resetForm()
{
    m_showCreate = false;
    m_newName.clear();
    m_newSlug.clear();
    Q_EMIT changed();
}

void TenantsState::select(const Tenant &tenant)
{
    if (m_selected && m_selected->id == tenant.id)
        return;
    m_selected = tenant;
    Q_EMIT changed();
}

QCoro::Task<> TenantsState::load()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantsState> self(this);
    // Each load takes a new number. Example: load A gets 1 and load B gets 2; if A answers after B
    // has started, 1 ≠ 2 and A's result is dropped.
    const quint64 generation = ++m_generation;
    auto result = co_await api::TenantsApi(requests).tenants();
    if (!self || generation != m_generation)
        co_return;
    if (!result) {
        // A cancelled request leaves the list, selection and error as they were.
        if (result.error().kind() == api::ApiError::Kind::Cancelled)
            co_return;
        m_error = result.error().description();
        Q_EMIT changed();
        co_return;
    }
    m_tenants = *result;
    // The picked tenant is swapped for the fresh record with the same id, or cleared when the
    // reload no longer has it.
    if (m_selected) {
        const auto fresh = std::find_if(m_tenants.cbegin(), m_tenants.cend(),
                                        [this](const Tenant &t) { return t.id == m_selected->id; });
        if (fresh != m_tenants.cend())
            m_selected = *fresh;
        else
            m_selected.reset();
    }
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<void> TenantsState::createTenant()
{
    const QPointer<TenantsState> self(this);
    const api::RequestContext requests = actionRequests();
    // Copied before any await, so typing during the request doesn't change what is sent.
    const QString name = m_newName;
    const QString slug = m_newSlug;
    const ButtonFailure failure;
    const ActionContext::Work work = [requests, name, slug, failure]() -> QCoro::Task<ActionOutcome> {
        auto created = co_await api::TenantsApi(requests).createTenant(name, slug, createdPlan);
        if (!created) {
            failure.keep(std::make_exception_ptr(created.error()));
            co_return ActionOutcome::failure(u"Could not create tenant "_s + slug + u": "_s + ui::humanMessage(created.error()));
        }
        co_return ActionOutcome::success();
    };
    // True only when no create was already running. actionEnded then skips its reload, because
    // this coroutine reloads itself after resetting the form.
    m_createdHere = !isCreating();
    const auto outcome = co_await performAction(createKey, work);
    if (!self || !outcome)
        co_return;
    // Re-raises the kept API error for the Create button before resetForm runs, so a failed create
    // keeps the form as typed.
    failure.rethrow();
    resetForm();
    co_await reload();
}

void TenantsState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    if (key == createKey) {
        // The page that created it loads once the form is reset; another one loads now.
        if (!std::exchange(m_createdHere, false) && !outcome.failed)
            reload();
        return;
    }
    // A deleted tenant leaves the list; a failed deletion leaves it where it was.
    const bool deletion = key.startsWith(team::actionKey(u"delete-tenant"_s, {}) + u'/');
    const bool rename = key.startsWith(team::actionKey(u"rename-tenant"_s, {}) + u'/');
    if (deletion || (rename && !outcome.failed))
        reload();
}

} // namespace olvane::pages
