/*
 * Declares the detail pane for a single user id. The constructor builds the info card and then the
 * traits card, which builds the add-trait form. refresh copies the state into the widget pointers
 * held below. The public getters expose the state, the trait list, its delegate and the save
 * button.
 */
#pragma once

#include "pages/environment/PageView.h"
#include "pages/team/ProfileDetailState.h"
#include "pages/team/TeamRows.h"
#include "ui/Binding.h"

class QLineEdit;

namespace olvane::ui {
class AsyncButton;
class FullHeightListView;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

namespace team {
class ErrorLine;
}

// One user's profile and its traits, with the add-trait form.
class ProfileDetailView : public PageView
{
    Q_OBJECT
public:
    // owner is the profiles page that shows the pane (none for a pane on its own).
    ProfileDetailView(const PageEnvironment &environment, QString userId, QPointer<ProfilesState> owner = {}, QWidget *parent = nullptr);

    // Returns the state created in the constructor; the view keeps only a raw pointer to it.
    ProfileDetailState *state() const { return m_state; }
    ui::FullHeightListView *traitList() const { return m_traitList; }
    TraitRowDelegate *traitDelegate() const { return m_traitDelegate; }
    ui::AsyncButton *saveButton() const { return m_saveButton; }

private:
    QWidget *buildInfoCard(QWidget *parent);
    QWidget *buildTraitsCard(QWidget *parent);
    QWidget *buildForm(QWidget *parent);
    void refresh();

    ProfileDetailState *m_state;
    // Notified at the end of every refresh so the form's Bindings reread the state.
    ui::Notifier *m_formNotifier;
    QWidget *m_profileRows = nullptr;
    ui::ZelLabel *m_tenant = nullptr;
    QWidget *m_lastSeenHolder = nullptr;
    // The lastSeen value behind the widget currently in m_lastSeenHolder. refresh compares against
    // it to decide whether to rebuild.
    QString m_lastSeenShown;
    ui::ZelLabel *m_sessions = nullptr;
    ui::ZelLabel *m_loading = nullptr;
    ui::ZelLabel *m_error = nullptr;
    ui::ZelButton *m_toggle = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_value = nullptr;
    ui::ZelLabel *m_confidence = nullptr;
    ui::ZelLabel *m_saveError = nullptr;
    ui::AsyncButton *m_saveButton = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_traitCard = nullptr;
    ui::FullHeightListView *m_traitList = nullptr;
    // Reloaded with setRecords on every refresh, from the state's traits.
    TraitListModel *m_traits = nullptr;
    TraitRowDelegate *m_traitDelegate = nullptr;
    team::ErrorLine *m_traitsError = nullptr;
};

} // namespace olvane::pages
