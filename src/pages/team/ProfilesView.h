/*
 * Declares the profiles page widget and the pointers that refresh and showDetail update. Two
 * constructors share one setup, differing only in the scheduler handed to the state. The getters
 * expose the state, the list, its model, the current detail pane, the create button and the
 * banner.
 */
#pragma once

#include "pages/environment/PageView.h"
#include "pages/team/ProfilesState.h"
#include "pages/team/ProfileDetailView.h"
#include "pages/team/TeamRows.h"
#include "ui/Binding.h"

#include <QPointer>

class QLineEdit;
class QListView;
class QStackedWidget;

namespace olvane::ui {
class ActionBanner;
class AsyncButton;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The profiles page: the list of profiles with the limit, the new-profile form, and the picked
// profile's detail on the right.
class ProfilesView : public PageView
{
    Q_OBJECT
public:
    // Uses mainLoopScheduler for the state's action note.
    explicit ProfilesView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand in their own clock for the banner.
    ProfilesView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent = nullptr);

    ProfilesState *state() const { return m_state; }
    QListView *list() const { return m_list; }
    ProfileListModel *model() const { return m_model; }
    ProfileDetailView *detail() const { return m_detail; }
    ui::AsyncButton *createButton() const { return m_createButton; }
    ui::ActionBanner *actionBanner() const { return m_banner; }

private:
    void buildListColumn(QWidget *column);
    QWidget *buildForm(QWidget *parent);
    void refresh();
    void showDetail();

    ProfilesState *m_state;
    // A copy, not a reference, because detail panes are built from it long after construction.
    const PageEnvironment m_environment;
    // Notified in refresh so the limit stepper's Binding rereads the limit.
    ui::Notifier *m_limitNotifier;
    ui::ZelLabel *m_limitLabel = nullptr;
    ui::ZelLabel *m_count = nullptr;
    ui::ZelButton *m_toggle = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_userIdField = nullptr;
    ui::AsyncButton *m_createButton = nullptr;
    QStackedWidget *m_listArea = nullptr;
    ui::ActionBanner *m_banner = nullptr;
    QWidget *m_errorPane = nullptr;
    // The message shown by the current retry view. refresh compares against it before rebuilding.
    QString m_errorShown;
    QWidget *m_emptyPane = nullptr;
    QListView *m_list = nullptr;
    ProfileListModel *m_model = nullptr;
    ProfileRowDelegate *m_delegate = nullptr;
    QStackedWidget *m_detailArea = nullptr;
    QWidget *m_placeholder = nullptr;
    // A QPointer, so it reads null once the view scheduled with deleteLater has been destroyed.
    QPointer<ProfileDetailView> m_detail;
};

} // namespace olvane::pages
