/*
 * Declares the tenant detail pane. A caller needs only the environment and the tenant; the owning
 * tenants state is optional. The public getters expose the state, both action lists, their
 * delegates and the new-key sheet. The rest is the build and refresh steps plus the widgets that
 * refresh rewrites from the state.
 */
#pragma once

#include "pages/environment/PageView.h"
#include "pages/team/NewKeySheet.h"
#include "pages/team/TeamRows.h"
#include "pages/team/TenantDetailState.h"
#include "ui/Binding.h"

#include <QPointer>
#include <QUuid>

#include <optional>

class QLineEdit;

namespace olvane::ui {
class AsyncButton;
class FullHeightListView;
class StatsCard;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

namespace team {
class ErrorLine;
}


// The detail pane of one tenant: header with rename and delete, usage, members, API keys and the
// access log of the picked key, and the sheet that shows a new key once.
class TenantDetailView : public PageView
{
    Q_OBJECT
public:
    // owner is the tenants page that shows the pane (none for a pane on its own).
    TenantDetailView(const PageEnvironment &environment, model::Tenant tenant, QPointer<TenantsState> owner = {},
                     QWidget *parent = nullptr);
    ~TenantDetailView() override;

    TenantDetailState *state() const { return m_state; }
    ui::FullHeightListView *memberList() const { return m_memberList; }
    ui::FullHeightListView *keyList() const { return m_keyList; }
    MemberRowDelegate *memberDelegate() const { return m_memberDelegate; }
    KeyRowDelegate *keyDelegate() const { return m_keyDelegate; }
    NewKeySheet *keySheet() const { return m_sheet; }
    // Opens the delete confirmation, as "Delete" does.
    void askToDelete() { m_confirmDelete.set(true); }

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildUsage(QWidget *parent);
    QWidget *buildMembers(QWidget *parent);
    QWidget *buildKeys(QWidget *parent);
    void memberAction(int row, const QString &action, const QRect &rect);
    void keyAction(int row, const QString &action);
    void refresh();
    void presentSheet();

    // The same object as pageState(), held as its concrete type.
    TenantDetailState *m_state;
    // Bound to the delete confirmation dialog made in the constructor.
    ui::State<bool> m_confirmDelete{false};
    // Fired at the end of each refresh so the role and profile selects re-read the state.
    ui::Notifier *m_formNotifier = nullptr;

    ui::ZelLabel *m_name = nullptr;
    ui::ZelLabel *m_slug = nullptr;
    ui::ZelButton *m_editButton = nullptr;
    ui::AsyncButton *m_saveButton = nullptr;
    ui::ZelButton *m_deleteButton = nullptr;
    team::ErrorLine *m_headerError = nullptr;
    QWidget *m_renameRow = nullptr;
    QLineEdit *m_editName = nullptr;
    QLineEdit *m_editSlug = nullptr;

    QWidget *m_usage = nullptr;
    // Four cards in a fixed order that refresh indexes by position.
    QList<ui::StatsCard *> m_stats;
    team::ErrorLine *m_usageError = nullptr;

    QLineEdit *m_memberId = nullptr;
    ui::AsyncButton *m_addMember = nullptr;
    ui::ZelLabel *m_noMembers = nullptr;
    QWidget *m_memberCard = nullptr;
    ui::FullHeightListView *m_memberList = nullptr;
    MemberListModel *m_members = nullptr;
    MemberRowDelegate *m_memberDelegate = nullptr;
    team::ErrorLine *m_membersError = nullptr;
    ui::ZelLabel *m_removalNote = nullptr;

    QLineEdit *m_keyName = nullptr;
    ui::AsyncButton *m_createKey = nullptr;
    QWidget *m_profileSelectHolder = nullptr;
    // The profile list the current select was built from; refresh compares it with the state's
    // list to decide whether to rebuild.
    QStringList m_profileOptionsShown;
    ui::ZelLabel *m_noKeys = nullptr;
    QWidget *m_keyCard = nullptr;
    ui::FullHeightListView *m_keyList = nullptr;
    KeyListModel *m_keys = nullptr;
    KeyRowDelegate *m_keyDelegate = nullptr;
    team::ErrorLine *m_keysError = nullptr;
    QWidget *m_logsBlock = nullptr;
    KeyLogListModel *m_logs = nullptr;
    team::ErrorLine *m_logsError = nullptr;

    // Becomes null by itself once the sheet is deleted.
    QPointer<NewKeySheet> m_sheet;
    // Holds a value exactly while a sheet is pushed on the shared modal center.
    std::optional<QUuid> m_sheetId;
};

} // namespace olvane::pages
