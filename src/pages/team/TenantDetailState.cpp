/*
 * Keeps the state of one tenant's detail pane and runs its writes. load starts the usage, keys,
 * profiles and members requests together and applies each answer in turn. Each write captures the
 * form values and a QPointer to the pane, then runs as a keyed action through
 * team::performPaneAction, so its work can finish after the pane is destroyed; a failure then goes
 * to the owner's note instead of a section's red line. m_started tells this pane's own actions
 * apart from ones started by an earlier pane for the same tenant, and only the latter cause a
 * reload in actionEnded. A created key's text stays in m_newCreatedKey until the sheet closes or
 * the pane is destroyed, and wipeNewKey overwrites it with zeros before dropping it.
 */
#include "pages/team/TenantDetailState.h"

#include "api/LibraryApi.h"
#include "api/TenantsApi.h"
#include "pages/team/TeamActions.h"
#include "pages/team/TeamFormat.h"
#include "pages/team/TenantsState.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::ApiKeyMetadata;
using model::TenantMember;

namespace {

// A cancelled request is never turned into a red line, so the section's previous error and list
// stay as they were.
bool cancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

TenantDetailState::TenantDetailState(const PageEnvironment &environment, model::Tenant tenant, QPointer<TenantsState> owner,
                                     QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_tenant(std::move(tenant))
    , m_owner(std::move(owner))
{
    // keyOf builds every key of this pane under "team/" (for example "team/mint-key/t-1/ana"), so
    // following that prefix lets actionEnded hear about this tenant's actions.
    followActions(u"team/"_s);
}

TenantDetailState::~TenantDetailState()
{
    // A pane destroyed while the key sheet is still open wipes the key text here, because
    // closeNewKey never ran.
    wipeNewKey();
}

void TenantDetailState::setTenant(const model::Tenant &tenant)
{
    // A record for another tenant is ignored, and so is an unchanged one. When the owner's reload
    // returns the same tenant, no changed() is emitted.
    if (tenant.id != m_tenant.id || tenant == m_tenant)
        return;
    m_tenant = tenant;
    Q_EMIT changed();
}

// Sets a section's red line, or clears it with std::nullopt, and signals. The work lambdas call it
// through self only while the pane exists.
void TenantDetailState::setError(std::optional<QString> &field, std::optional<QString> value)
{
    field = std::move(value);
    Q_EMIT changed();
}

QCoro::Task<> TenantDetailState::load()
{
    // The context and a QPointer are taken before the first co_await. Every later step checks
    // self, because the pane can be destroyed while a request is awaited.
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    const api::TenantsApi tenants(requests);
    const QString id = m_tenant.id;
    // All four start now; their answers are applied in this order.
    auto usageTask = tenants.tenantUsage(id);
    auto keysTask = tenants.tenantKeys(id);
    auto profilesTask = api::LibraryApi(requests).profiles(profilesLimit);
    auto membersTask = tenants.tenantMembers(id);

    auto usage = co_await usageTask;
    if (!self)
        co_return;
    // A failure leaves the last usage in place beside the new error; only a success clears the
    // error.
    if (usage) {
        m_usage = *usage;
        m_usageError.reset();
    } else if (!cancelled(usage.error())) {
        m_usageError = ui::humanMessage(usage.error());
    }

    auto keys = co_await keysTask;
    if (!self)
        co_return;
    if (keys) {
        m_keys = *keys;
        m_keysError.reset();
    } else if (!cancelled(keys.error())) {
        m_keysError = ui::humanMessage(keys.error());
    }

    auto profiles = co_await profilesTask;
    if (!self)
        co_return;
    // Profiles have no red line of their own and share the keys section's line. A keys failure
    // wins, because the line is only set when no keys error is shown. If keys succeeded just
    // above, their error was already reset, so a profiles failure shows.
    if (profiles)
        m_profiles = *profiles;
    else if (!cancelled(profiles.error()) && !m_keysError)
        m_keysError = ui::humanMessage(profiles.error());

    auto members = co_await membersTask;
    if (!self)
        co_return;
    if (members) {
        m_members = *members;
        m_membersError.reset();
    } else if (!cancelled(members.error())) {
        m_membersError = ui::humanMessage(members.error());
    }
    // A single changed() is emitted after all four answers, so the view redraws once per load.
    Q_EMIT changed();
}

void TenantDetailState::setEditName(const QString &name)
{
    m_editName = name;
    Q_EMIT changed();
}

void TenantDetailState::setEditSlug(const QString &slug)
{
    m_editSlug = slug;
    Q_EMIT changed();
}

void TenantDetailState::toggleEdit()
{
    m_isEditing = !m_isEditing;
    // Entering edit mode seeds the fields from the current tenant. Leaving it keeps the typed
    // text, but that text is overwritten the next time editing starts.
    if (m_isEditing) {
        m_editName = m_tenant.name;
        m_editSlug = m_tenant.slug;
    }
    Q_EMIT changed();
}

QString TenantDetailState::keyOf(const QString &action, const QString &record) const
{
    // A null record (the default) gives a key for the whole tenant. Otherwise the record is
    // appended: with tenant t-1, keyOf("mint-key", "ana") passes {"t-1", "ana"} to
    // team::actionKey.
    return team::actionKey(action, record.isNull() ? QStringList{m_tenant.id} : QStringList{m_tenant.id, record});
}

QCoro::Task<std::optional<ActionOutcome>> TenantDetailState::perform(const QString &key, const ActionContext::Work &work)
{
    // The key is only recorded when no action under it is running. If an earlier pane started it,
    // this pane does not claim it, and actionEnded reloads when it finishes.
    if (!isActionRunning(key))
        m_started.insert(key);
    return team::performPaneAction(*this, m_owner, key, work);
}

ActionOutcome TenantDetailState::failed(const QPointer<TenantDetailState> &self, const QPointer<TenantsState> &owner,
                                        std::optional<QString> TenantDetailState::*line, const QString &sentence, const QString &reason)
{
    // The member pointer picks which section's line shows the short reason while the pane exists.
    // Once the pane is gone, the owner flashes the full sentence. The failure outcome always
    // carries the full sentence.
    if (self)
        self->setError(self.data()->*line, reason);
    else if (owner)
        owner->note()->flash(sentence, false);
    return ActionOutcome::failure(sentence);
}

void TenantDetailState::actionEnded(const QString &key, const ActionOutcome &)
{
    // A pane made again while an earlier one's action ran learns what it did.
    if (m_started.remove(key) || !team::keyConcerns(key, m_tenant.id))
        return;
    // Actions started by this pane already applied their results in their work, so only foreign
    // actions on this tenant get here. A deletion ends without a reload, since the tenant may be
    // gone, and only redraws so isDeleting turns false. Any other foreign action reloads all four
    // sections.
    if (!key.startsWith(team::actionKey(u"delete-tenant"_s, {})))
        reload();
    else
        Q_EMIT changed();
}

bool TenantDetailState::isSavingEdit() const
{
    return isActionRunning(keyOf(u"rename-tenant"_s));
}

QCoro::Task<void> TenantDetailState::saveEdit()
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const QString name = m_editName;
    const QString slug = m_editSlug;
    // ButtonFailure carries the API error out of the work, so saveEdit can throw it to its caller
    // once perform returns.
    const ButtonFailure failure;
    const ActionContext::Work work = [self, owner, requests, tenant, name, slug, failure]() -> QCoro::Task<ActionOutcome> {
        auto saved = co_await api::TenantsApi(requests).updateTenant(tenant.id, name, slug, tenant.plan);
        if (!saved) {
            failure.keep(std::make_exception_ptr(saved.error()));
            const QString reason = ui::humanMessage(saved.error());
            const QString sentence = u"Could not rename tenant "_s + tenant.slug + u": "_s + reason;
            // The owner is only flashed when the pane is gone. While the pane exists, the error
            // reaches the caller by rethrow instead of the header line.
            if (!self && owner)
                owner->note()->flash(sentence, false);
            co_return ActionOutcome::failure(sentence);
        }
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await perform(keyOf(u"rename-tenant"_s), work);
    // Nothing is changed when the pane is gone or perform yields no outcome.
    if (!self || !outcome)
        co_return;
    // If the work kept an error, it is thrown here, before edit mode is left, so the typed name
    // and slug stay open for another try.
    failure.rethrow();
    m_isEditing = false;
    m_headerError.reset();
    Q_EMIT changed();
}

bool TenantDetailState::isDeleting() const
{
    return isActionRunning(keyOf(u"delete-tenant"_s));
}

QCoro::Task<> TenantDetailState::deleteTenant()
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const ActionContext::Work work = [self, owner, requests, tenant]() -> QCoro::Task<ActionOutcome> {
        auto deleted = co_await api::TenantsApi(requests).deleteTenant(tenant.id);
        if (!deleted) {
            const QString reason = ui::humanMessage(deleted.error());
            // A delete failure lands in the header's line. A success clears that line but does not
            // reload: this pane's own action returns early in actionEnded.
            co_return failed(self, owner, &TenantDetailState::m_headerError, u"Could not delete tenant "_s + tenant.slug + u": "_s + reason,
                             reason);
        }
        if (self)
            self->setError(self->m_headerError, std::nullopt);
        co_return ActionOutcome::success();
    };
    co_await perform(keyOf(u"delete-tenant"_s), work);
}

// Members

bool TenantDetailState::canAddMember() const
{
    // An id of only spaces and tabs, such as " \t ", trims to empty and cannot be added.
    return !team::trimSpacesAndTabs(m_newMemberId).isEmpty();
}

void TenantDetailState::setNewMemberId(const QString &userId)
{
    m_newMemberId = userId;
    Q_EMIT changed();
}

void TenantDetailState::setNewMemberRole(const QString &role)
{
    m_newMemberRole = role;
    Q_EMIT changed();
}

QCoro::Task<> TenantDetailState::reloadMembers(api::RequestContext requests)
{
    QPointer<TenantDetailState> self(this);
    auto members = co_await api::TenantsApi(requests).tenantMembers(m_tenant.id);
    if (!self)
        co_return;
    // A failed reload keeps the listed members. It only sets the red line when none is shown, so
    // an action's failure line is not replaced by the reload's message.
    if (members)
        m_members = *members;
    else if (!cancelled(members.error()) && !m_membersError)
        m_membersError = ui::humanMessage(members.error());
    Q_EMIT changed();
}

bool TenantDetailState::isAddingMember() const
{
    return isActionRunning(keyOf(u"add-member"_s));
}

QCoro::Task<void> TenantDetailState::addMember()
{
    // The trimmed id is what gets sent: " ana " becomes "ana".
    const QString userId = team::trimSpacesAndTabs(m_newMemberId);
    if (userId.isEmpty())
        co_return;
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const QString role = m_newMemberRole;
    const ButtonFailure failure;
    const ActionContext::Work work = [self, owner, requests, tenant, userId, role, failure]() -> QCoro::Task<ActionOutcome> {
        auto added = co_await api::TenantsApi(requests).upsertMember(tenant.id, userId, role);
        if (!added) {
            failure.keep(std::make_exception_ptr(added.error()));
            const QString sentence =
                u"Could not add member "_s + userId + u" to tenant "_s + tenant.slug + u": "_s + ui::humanMessage(added.error());
            if (!self && owner)
                owner->note()->flash(sentence, false);
            co_return ActionOutcome::failure(sentence);
        }
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await perform(keyOf(u"add-member"_s), work);
    if (!self || !outcome)
        co_return;
    failure.rethrow();
    // After a success the form goes back to its defaults and the removal note clears. changed() is
    // emitted before the reload so the form empties without waiting for the list.
    m_newMemberId.clear();
    m_newMemberRole = defaultMemberRole;
    m_removalNote.reset();
    m_membersError.reset();
    Q_EMIT changed();
    co_await reloadMembers(this->requests());
}

QCoro::Task<> TenantDetailState::changeMemberRole(TenantMember member, QString role)
{
    // Choosing the role a member already has sends no request.
    if (role == member.role)
        co_return;
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const ActionContext::Work work = [self, owner, requests, tenant, member, role]() -> QCoro::Task<ActionOutcome> {
        auto changedRole = co_await api::TenantsApi(requests).updateMemberRole(tenant.id, member.userId, role);
        std::optional<ActionOutcome> outcome;
        if (!changedRole) {
            const QString reason = ui::humanMessage(changedRole.error());
            outcome =
                failed(self, owner, &TenantDetailState::m_membersError,
                       u"Could not change the role of "_s + member.userId + u" in tenant "_s + tenant.slug + u": "_s + reason, reason);
        } else if (self) {
            self->setError(self->m_membersError, std::nullopt);
        }
        // The reload runs inside the work after failures too, so the row's role control waits
        // until the list has been refreshed.
        if (self)
            co_await self->reloadMembers(self->requests());
        co_return outcome.value_or(ActionOutcome::success());
    };
    co_await perform(keyOf(u"member-role"_s, member.userId), work);
}

bool TenantDetailState::isChangingRole(const QString &userId) const
{
    return isActionRunning(keyOf(u"member-role"_s, userId));
}

bool TenantDetailState::isMinting(const QString &userId) const
{
    return isActionRunning(keyOf(u"mint-key"_s, userId));
}

bool TenantDetailState::isRemoving(const QString &userId) const
{
    return isActionRunning(keyOf(u"remove-member"_s, userId));
}

QCoro::Task<> TenantDetailState::mintKey(TenantMember member)
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const ActionContext::Work work = [self, owner, requests, tenant, member]() -> QCoro::Task<ActionOutcome> {
        auto minted = co_await api::TenantsApi(requests).createMemberKey(tenant.id, member.userId, std::nullopt);
        if (!minted) {
            const QString reason = ui::humanMessage(minted.error());
            co_return failed(self, owner, &TenantDetailState::m_membersError,
                             u"Could not mint a key for "_s + member.userId + u" in tenant "_s + tenant.slug + u": "_s + reason, reason);
        }
        // The key text exists only in this answer. With the pane gone it cannot be shown, so the
        // mint is reported as a failure, which tells the user to revoke the key.
        if (!self) {
            // The key text is shown once, in the pane: it is not written anywhere else.
            const QString sentence = u"A key was minted for "_s + member.userId + u" in tenant "_s + tenant.slug
                + u", but the tenant was closed before it could be shown. Revoke it and mint another."_s;
            if (owner)
                owner->note()->flash(sentence, false);
            co_return ActionOutcome::failure(sentence);
        }
        self->m_membersError.reset();
        // showCreatedKey emits changed(), which also carries the cleared error.
        self->showCreatedKey(minted->key);
        // Keys are reloaded first, since the new key appears in that list, then members. self is
        // checked again between the two because the pane can go during the first reload.
        co_await self->reloadKeys(self->requests());
        if (self)
            co_await self->reloadMembers(self->requests());
        co_return ActionOutcome::success();
    };
    co_await perform(keyOf(u"mint-key"_s, member.userId), work);
}

QCoro::Task<> TenantDetailState::removeMember(TenantMember member)
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const ActionContext::Work work = [self, owner, requests, tenant, member]() -> QCoro::Task<ActionOutcome> {
        auto removed = co_await api::TenantsApi(requests).removeMember(tenant.id, member.userId);
        std::optional<ActionOutcome> outcome;
        if (!removed) {
            const QString reason = ui::humanMessage(removed.error());
            outcome = failed(self, owner, &TenantDetailState::m_membersError,
                             u"Could not remove member "_s + member.userId + u" from tenant "_s + tenant.slug + u": "_s + reason, reason);
        } else if (self) {
            self->m_membersError.reset();
            // The note is built by team::removalNoteText from the user id and the count of keys
            // still valid, for example 2. A count of 0 clears a note left by an earlier removal.
            if (removed->activeKeysStillValid >= 1)
                self->m_removalNote = team::removalNoteText(removed->userId, removed->activeKeysStillValid);
            else
                self->m_removalNote.reset();
            Q_EMIT self->changed();
        }
        if (self)
            co_await self->reloadMembers(self->requests());
        co_return outcome.value_or(ActionOutcome::success());
    };
    co_await perform(keyOf(u"remove-member"_s, member.userId), work);
}

// API keys

QStringList TenantDetailState::profileOptions() const
{
    // A null string comes first for the "no user" choice. With profiles ana and bo the list is
    // ["", "ana", "bo"].
    QStringList options{QString()};
    for (const auto &profile : m_profiles)
        options.append(profile.userId);
    return options;
}

void TenantDetailState::setNewKeyName(const QString &name)
{
    m_newKeyName = name;
    Q_EMIT changed();
}

void TenantDetailState::setNewKeyRole(const QString &role)
{
    m_newKeyRole = role;
    Q_EMIT changed();
}

void TenantDetailState::setNewKeyProfile(const QString &userId)
{
    m_newKeyProfile = userId;
    Q_EMIT changed();
}

QCoro::Task<> TenantDetailState::reloadKeys(api::RequestContext requests)
{
    QPointer<TenantDetailState> self(this);
    auto keys = co_await api::TenantsApi(requests).tenantKeys(m_tenant.id);
    if (!self)
        co_return;
    if (keys)
        m_keys = *keys;
    else if (!cancelled(keys.error()) && !m_keysError)
        m_keysError = ui::humanMessage(keys.error());
    Q_EMIT changed();
}

bool TenantDetailState::isCreatingKey() const
{
    return isActionRunning(keyOf(u"create-key"_s));
}

QCoro::Task<void> TenantDetailState::createKey()
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const QString name = m_newKeyName;
    const QString role = m_newKeyRole;
    const QString profile = m_newKeyProfile;
    const ButtonFailure failure;
    // The key text travels from the work to the sheet only through the pane.
    const ActionContext::Work work = [self, owner, requests, tenant, name, role, profile, failure]() -> QCoro::Task<ActionOutcome> {
        auto created = co_await api::TenantsApi(requests).createKey(tenant.id, name, role, std::optional<QString>(profile));
        if (!created) {
            failure.keep(std::make_exception_ptr(created.error()));
            const QString sentence =
                u"Could not create key "_s + name + u" in tenant "_s + tenant.slug + u": "_s + ui::humanMessage(created.error());
            if (!self && owner)
                owner->note()->flash(sentence, false);
            co_return ActionOutcome::failure(sentence);
        }
        if (!self) {
            const QString sentence = u"Key "_s + name + u" was created in tenant "_s + tenant.slug
                + u", but the tenant was closed before it could be shown. Revoke it and create another."_s;
            if (owner)
                owner->note()->flash(sentence, false);
            co_return ActionOutcome::failure(sentence);
        }
        // The form is reset inside the work, only while the pane exists, and before the key sheet
        // opens.
        self->m_newKeyName.clear();
        self->m_newKeyProfile.clear();
        self->m_newKeyRole = defaultKeyRole;
        self->m_keysError.reset();
        self->showCreatedKey(created->key);
        co_return ActionOutcome::success();
    };
    const auto outcome = co_await perform(keyOf(u"create-key"_s), work);
    if (!self || !outcome)
        co_return;
    failure.rethrow();
    // Unlike mintKey, the keys reload runs after perform returns, so the create action ends before
    // the list refreshes.
    co_await reloadKeys(this->requests());
}

bool TenantDetailState::isRevoking(const QString &keyId) const
{
    return isActionRunning(keyOf(u"revoke-key"_s, keyId));
}

QCoro::Task<> TenantDetailState::revokeKey(ApiKeyMetadata key)
{
    const QPointer<TenantDetailState> self(this);
    const QPointer<TenantsState> owner = m_owner;
    const api::RequestContext requests = actionRequests();
    const model::Tenant tenant = m_tenant;
    const ActionContext::Work work = [self, owner, requests, tenant, key]() -> QCoro::Task<ActionOutcome> {
        auto revoked = co_await api::TenantsApi(requests).revokeKey(tenant.id, key.id);
        std::optional<ActionOutcome> outcome;
        if (!revoked) {
            const QString reason = ui::humanMessage(revoked.error());
            outcome = failed(self, owner, &TenantDetailState::m_keysError,
                             u"Could not revoke key "_s + key.name + u" of tenant "_s + tenant.slug + u": "_s + reason, reason);
        } else if (self) {
            self->setError(self->m_keysError, std::nullopt);
        }
        if (self)
            co_await self->reloadKeys(self->requests());
        co_return outcome.value_or(ActionOutcome::success());
    };
    co_await perform(keyOf(u"revoke-key"_s, key.id), work);
}

QCoro::Task<> TenantDetailState::selectKey(ApiKeyMetadata key)
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    // The selection is set and signalled before the fetch, so the row shows as picked at once.
    // Until the answer comes, the logs still listed may belong to another key.
    m_selectedKey = key;
    Q_EMIT changed();
    auto logs = co_await api::TenantsApi(requests).keyLogs(m_tenant.id, key.id, logsLimit);
    // An answer is dropped if the pane is gone, the selection was cleared, or another key was
    // picked meanwhile. Picking A and then B discards A's late answer.
    if (!self || !m_selectedKey || m_selectedKey->id != key.id)
        co_return;
    if (logs) {
        m_keyLogs = *logs;
        // Records which key the listed entries belong to, so a later failure can decide whether to
        // keep them.
        m_keyLogsFor = key.id;
        m_logsError.reset();
    } else if (!cancelled(logs.error())) {
        // Entries of another key would pass for this one's.
        if (m_keyLogsFor != key.id)
            m_keyLogs.clear();
        m_logsError = ui::humanMessage(logs.error());
    }
    Q_EMIT changed();
}

// The key shown once

void TenantDetailState::showCreatedKey(const QString &key)
{
    // A key still held from an earlier creation is wiped before the new one replaces it.
    wipeNewKey();
    m_newCreatedKey = key;
    m_newKeyCopied = false;
    m_showNewKey = true;
    Q_EMIT changed();
}

void TenantDetailState::markNewKeyCopied()
{
    m_newKeyCopied = true;
    Q_EMIT changed();
}

void TenantDetailState::wipeNewKey()
{
    if (m_newCreatedKey) {
        // The held characters are overwritten with zeros before the optional is reset.
        m_newCreatedKey->fill(QChar(u'\0'));
        m_newCreatedKey.reset();
    }
}

void TenantDetailState::closeNewKey()
{
    // Closing also resets the copied flag, so the next key's sheet starts out not copied.
    wipeNewKey();
    m_newKeyCopied = false;
    m_showNewKey = false;
    Q_EMIT changed();
}

} // namespace olvane::pages
