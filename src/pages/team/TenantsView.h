#pragma once

#include "pages/environment/PageView.h"
#include "pages/team/TeamRows.h"
#include "pages/team/TenantDetailView.h"
#include "pages/team/TenantsState.h"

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

class TenantDetailView;

// The tenants page: the list of tenants with the create form on the left, the picked tenant's
// detail on the right.
class TenantsView : public PageView
{
    Q_OBJECT
public:
    explicit TenantsView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand in their own clock for the banner.
    TenantsView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent = nullptr);

    TenantsState *state() const { return m_state; }
    QListView *list() const { return m_list; }
    TenantListModel *model() const { return m_model; }
    // The detail pane of the picked tenant, if any.
    TenantDetailView *detail() const { return m_detail; }
    ui::ActionBanner *actionBanner() const { return m_banner; }

private:
    QWidget *buildListColumn(QWidget *column);
    QWidget *buildCreateForm(QWidget *parent);
    void refresh();
    void showDetail();

    TenantsState *m_state;
    const PageEnvironment m_environment;
    ui::ZelLabel *m_count = nullptr;
    ui::ZelButton *m_toggle = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_slugField = nullptr;
    ui::AsyncButton *m_createButton = nullptr;
    QStackedWidget *m_listArea = nullptr;
    ui::ActionBanner *m_banner = nullptr;
    QWidget *m_errorPane = nullptr;
    QWidget *m_emptyPane = nullptr;
    QListView *m_list = nullptr;
    TenantListModel *m_model = nullptr;
    TenantRowDelegate *m_delegate = nullptr;
    QStackedWidget *m_detailArea = nullptr;
    QWidget *m_placeholder = nullptr;
    QPointer<TenantDetailView> m_detail;
};

} // namespace olvane::pages
