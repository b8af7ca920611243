#include "pages/team/TenantDetailState.h"

#include "api/LibraryApi.h"
#include "api/TenantsApi.h"
#include "pages/team/TeamFormat.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using model::ApiKeyMetadata;
using model::TenantMember;

namespace {

bool cancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

TenantDetailState::TenantDetailState(const PageEnvironment &environment, model::Tenant tenant, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_tenant(std::move(tenant))
{
}

TenantDetailState::~TenantDetailState()
{
    wipeNewKey();
}

void TenantDetailState::setTenant(const model::Tenant &tenant)
{
    if (tenant.id != m_tenant.id || tenant == m_tenant)
        return;
    m_tenant = tenant;
    Q_EMIT changed();
}

void TenantDetailState::setError(std::optional<QString> &field, std::optional<QString> value)
{
    field = std::move(value);
    Q_EMIT changed();
}

QCoro::Task<> TenantDetailState::load()
{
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
    if (m_isEditing) {
        m_editName = m_tenant.name;
        m_editSlug = m_tenant.slug;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TenantDetailState::saveEdit()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    auto saved = co_await api::TenantsApi(requests).updateTenant(m_tenant.id, m_editName, m_editSlug, m_tenant.plan);
    if (!self)
        co_return;
    if (!saved)
        throw saved.error();
    m_isEditing = false;
    m_headerError.reset();
    Q_EMIT changed();
    Q_EMIT tenantUpdated();
}

QCoro::Task<> TenantDetailState::deleteTenant()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    auto deleted = co_await api::TenantsApi(requests).deleteTenant(m_tenant.id);
    if (!self)
        co_return;
    if (!deleted && cancelled(deleted.error()))
        co_return;
    setError(m_headerError, deleted ? std::nullopt : std::optional(ui::humanMessage(deleted.error())));
    Q_EMIT tenantUpdated();
}

// Members

bool TenantDetailState::canAddMember() const
{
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
    if (members)
        m_members = *members;
    else if (!cancelled(members.error()) && !m_membersError)
        m_membersError = ui::humanMessage(members.error());
    Q_EMIT changed();
}

QCoro::Task<void> TenantDetailState::addMember()
{
    const QString userId = team::trimSpacesAndTabs(m_newMemberId);
    if (userId.isEmpty())
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    auto added = co_await api::TenantsApi(requests).upsertMember(m_tenant.id, userId, m_newMemberRole);
    if (!self)
        co_return;
    if (!added)
        throw added.error();
    m_newMemberId.clear();
    m_newMemberRole = defaultMemberRole;
    m_removalNote.reset();
    m_membersError.reset();
    Q_EMIT changed();
    co_await reloadMembers(requests);
}

QCoro::Task<> TenantDetailState::changeMemberRole(TenantMember member, QString role)
{
    if (role == member.role)
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    auto changedRole = co_await api::TenantsApi(requests).updateMemberRole(m_tenant.id, member.userId, role);
    if (!self)
        co_return;
    if (changedRole)
        m_membersError.reset();
    else if (!cancelled(changedRole.error()))
        m_membersError = ui::humanMessage(changedRole.error());
    Q_EMIT changed();
    co_await reloadMembers(requests);
}

QCoro::Task<> TenantDetailState::mintKey(TenantMember member)
{
    const QString userId = member.userId;
    if (m_minting.contains(userId))
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    m_minting.insert(userId);
    Q_EMIT changed();
    auto minted = co_await api::TenantsApi(requests).createMemberKey(m_tenant.id, userId, std::nullopt);
    if (!self)
        co_return;
    m_minting.remove(userId);
    if (!minted) {
        if (!cancelled(minted.error()))
            m_membersError = ui::humanMessage(minted.error());
        Q_EMIT changed();
        co_return;
    }
    m_membersError.reset();
    showCreatedKey(minted->key);
    co_await reloadKeys(requests);
    if (!self)
        co_return;
    co_await reloadMembers(requests);
}

QCoro::Task<> TenantDetailState::removeMember(TenantMember member)
{
    const QString userId = member.userId;
    if (m_removing.contains(userId))
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    m_removing.insert(userId);
    Q_EMIT changed();
    auto removed = co_await api::TenantsApi(requests).removeMember(m_tenant.id, userId);
    if (!self)
        co_return;
    m_removing.remove(userId);
    if (removed) {
        m_membersError.reset();
        if (removed->activeKeysStillValid >= 1)
            m_removalNote = team::removalNoteText(removed->userId, removed->activeKeysStillValid);
        else
            m_removalNote.reset();
    } else if (!cancelled(removed.error())) {
        m_membersError = ui::humanMessage(removed.error());
    }
    Q_EMIT changed();
    co_await reloadMembers(requests);
}

// API keys

QStringList TenantDetailState::profileOptions() const
{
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

QCoro::Task<void> TenantDetailState::createKey()
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    auto created = co_await api::TenantsApi(requests).createKey(m_tenant.id, m_newKeyName, m_newKeyRole,
                                                                std::optional<QString>(m_newKeyProfile));
    if (!self)
        co_return;
    if (!created)
        throw created.error();
    m_newKeyName.clear();
    m_newKeyProfile.clear();
    m_newKeyRole = defaultKeyRole;
    m_keysError.reset();
    showCreatedKey(created->key);
    co_await reloadKeys(requests);
}

QCoro::Task<> TenantDetailState::revokeKey(ApiKeyMetadata key)
{
    const QString keyId = key.id;
    if (m_revoking.contains(keyId))
        co_return;
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    m_revoking.insert(keyId);
    Q_EMIT changed();
    auto revoked = co_await api::TenantsApi(requests).revokeKey(m_tenant.id, keyId);
    if (!self)
        co_return;
    m_revoking.remove(keyId);
    if (revoked)
        m_keysError.reset();
    else if (!cancelled(revoked.error()))
        m_keysError = ui::humanMessage(revoked.error());
    Q_EMIT changed();
    co_await reloadKeys(requests);
}

QCoro::Task<> TenantDetailState::selectKey(ApiKeyMetadata key)
{
    const api::RequestContext requests = this->requests();
    QPointer<TenantDetailState> self(this);
    m_selectedKey = key;
    Q_EMIT changed();
    auto logs = co_await api::TenantsApi(requests).keyLogs(m_tenant.id, key.id, logsLimit);
    if (!self || !m_selectedKey || m_selectedKey->id != key.id)
        co_return;
    if (logs) {
        m_keyLogs = *logs;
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
        m_newCreatedKey->fill(QChar(u'\0'));
        m_newCreatedKey.reset();
    }
}

void TenantDetailState::closeNewKey()
{
    wipeNewKey();
    m_newKeyCopied = false;
    m_showNewKey = false;
    Q_EMIT changed();
}

} // namespace olvane::pages
