#pragma once

#include "model/ProfileRecords.h"
#include "model/TenantRecords.h"
#include "pages/environment/PageState.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace olvane::pages {

class TenantsState;

// One tenant's detail without pixels: its usage, the rename and the deletion, its members and
// its API keys with their access logs, and the key shown once after a creation or a mint.
//
// Every load and row action that fails leaves what is listed in place and words the failure
// (humanMessage) as the one red line of its section; that section's next successful action or
// load clears it. The reloads that follow an action still run. The full text of a new key lives
// only in newCreatedKey, is never logged, and is wiped when the key sheet closes.
//
// Its writes are actions: they take the form's values when they start and finish when another row
// is picked, the page is left or the window hidden. The pane shows how one ended while it exists;
// once it is gone, the list page it was made by shows a failure over its list, and when that is
// gone too the tray does. A pane made again for the same tenant shows a running action as running
// and loads again when it ends.
class TenantDetailState : public PageState
{
    Q_OBJECT
public:
    static constexpr qint64 profilesLimit = 50;
    static constexpr qint64 logsLimit = 50;
    static inline const QString defaultMemberRole = QStringLiteral("member");
    static inline const QString defaultKeyRole = QStringLiteral("read_write");

    // owner is the tenants page that shows this pane; its list outlives the pane.
    TenantDetailState(const PageEnvironment &environment, model::Tenant tenant, QPointer<TenantsState> owner = {},
                      QObject *parent = nullptr);
    ~TenantDetailState() override;

    const model::Tenant &tenant() const { return m_tenant; }
    // A fresh record of the same tenant (after the owner's reload): the header follows it.
    void setTenant(const model::Tenant &tenant);

    // Usage and the header.
    const std::optional<model::TenantUsage> &usage() const { return m_usage; }
    const std::optional<QString> &usageError() const { return m_usageError; }
    const std::optional<QString> &headerError() const { return m_headerError; }
    bool isEditing() const { return m_isEditing; }
    const QString &editName() const { return m_editName; }
    const QString &editSlug() const { return m_editSlug; }
    void setEditName(const QString &name);
    void setEditSlug(const QString &slug);
    void toggleEdit();
    // Sends the typed name and slug with the tenant's plan; throws the engine's ApiError.
    QCoro::Task<void> saveEdit();
    bool isSavingEdit() const;
    // The confirmed deletion. Its failure is the header's red line; the list reloads either way.
    QCoro::Task<> deleteTenant();
    bool isDeleting() const;

    // Members.
    const QList<model::TenantMember> &members() const { return m_members; }
    const std::optional<QString> &membersError() const { return m_membersError; }
    const std::optional<QString> &removalNote() const { return m_removalNote; }
    const QString &newMemberId() const { return m_newMemberId; }
    const QString &newMemberRole() const { return m_newMemberRole; }
    bool canAddMember() const;
    void setNewMemberId(const QString &userId);
    void setNewMemberRole(const QString &role);
    QCoro::Task<void> addMember(); // throws the engine's ApiError
    bool isAddingMember() const;
    QCoro::Task<> changeMemberRole(model::TenantMember member, QString role);
    QCoro::Task<> mintKey(model::TenantMember member);
    QCoro::Task<> removeMember(model::TenantMember member);
    bool isChangingRole(const QString &userId) const;
    bool isMinting(const QString &userId) const;
    bool isRemoving(const QString &userId) const;

    // API keys and their logs.
    const QList<model::ApiKeyMetadata> &keys() const { return m_keys; }
    const std::optional<QString> &keysError() const { return m_keysError; }
    const QList<model::UserProfile> &profiles() const { return m_profiles; }
    // "" (no user) first, then every loaded profile's user id.
    QStringList profileOptions() const;
    const QString &newKeyName() const { return m_newKeyName; }
    const QString &newKeyRole() const { return m_newKeyRole; }
    const QString &newKeyProfile() const { return m_newKeyProfile; }
    void setNewKeyName(const QString &name);
    void setNewKeyRole(const QString &role);
    void setNewKeyProfile(const QString &userId);
    QCoro::Task<void> createKey(); // throws the engine's ApiError
    bool isCreatingKey() const;
    QCoro::Task<> revokeKey(model::ApiKeyMetadata key);
    bool isRevoking(const QString &keyId) const;
    const std::optional<model::ApiKeyMetadata> &selectedKey() const { return m_selectedKey; }
    const QList<model::ApiKeyLogEntry> &keyLogs() const { return m_keyLogs; }
    const std::optional<QString> &logsError() const { return m_logsError; }
    // "Logs": selects the key and fetches its latest entries; an answer for a key no longer
    // selected is dropped.
    QCoro::Task<> selectKey(model::ApiKeyMetadata key);

    // The key shown once.
    bool showNewKey() const { return m_showNewKey; }
    const std::optional<QString> &newCreatedKey() const { return m_newCreatedKey; }
    bool newKeyCopied() const { return m_newKeyCopied; }
    void markNewKeyCopied();
    // Closes the sheet and wipes the key text from memory.
    void closeNewKey();

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    // The key of one of this tenant's actions ("team/mint-key/t-1/ana").
    QString keyOf(const QString &action, const QString &record = {}) const;
    // Runs an action of this pane (awaitable), remembering that this pane started it.
    QCoro::Task<std::optional<ActionOutcome>> perform(const QString &key, const ActionContext::Work &work);
    // An action failed: this pane shows reason in the section's red line while it exists, the
    // list page the whole sentence once the pane has gone.
    static ActionOutcome failed(const QPointer<TenantDetailState> &self, const QPointer<TenantsState> &owner,
                                std::optional<QString> TenantDetailState::*line, const QString &sentence, const QString &reason);
    // Reloads after an action; a failure keeps the list and, unless the section already shows
    // the action's failure, becomes its red line.
    QCoro::Task<> reloadMembers(api::RequestContext requests);
    QCoro::Task<> reloadKeys(api::RequestContext requests);
    void showCreatedKey(const QString &key);
    void wipeNewKey();
    void setError(std::optional<QString> &field, std::optional<QString> value);

    model::Tenant m_tenant;
    QPointer<TenantsState> m_owner;
    QSet<QString> m_started; // actions this pane started and has not seen end
    std::optional<model::TenantUsage> m_usage;
    std::optional<QString> m_usageError;
    std::optional<QString> m_headerError;
    bool m_isEditing = false;
    QString m_editName;
    QString m_editSlug;

    QList<model::TenantMember> m_members;
    std::optional<QString> m_membersError;
    std::optional<QString> m_removalNote;
    QString m_newMemberId;
    QString m_newMemberRole = defaultMemberRole;

    QList<model::ApiKeyMetadata> m_keys;
    std::optional<QString> m_keysError;
    QList<model::UserProfile> m_profiles;
    QString m_newKeyName;
    QString m_newKeyRole = defaultKeyRole;
    QString m_newKeyProfile;
    std::optional<model::ApiKeyMetadata> m_selectedKey;
    QList<model::ApiKeyLogEntry> m_keyLogs;
    QString m_keyLogsFor;
    std::optional<QString> m_logsError;

    bool m_showNewKey = false;
    std::optional<QString> m_newCreatedKey;
    bool m_newKeyCopied = false;
};

} // namespace olvane::pages
