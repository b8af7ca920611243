#pragma once

#include "app/dashboard/DashboardState.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace olvane::app {

class Sidebar;

// The dashboard window's root: the first-run wizard until it is finished, then the shell of the
// sidebar, a rule and the selected page, which is built anew on every switch.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardView(const pages::PageEnvironment &environment, QWidget *parent = nullptr);
    // The application's dashboard: the shared client and outbox, the application's action context,
    // and a reachability monitor over the shared client that the view owns for its lifetime.
    static DashboardView *createForApplication(api::ApiClient *api, pages::ActionContext *actions, QWidget *parent = nullptr);

    DashboardState *state() const { return m_state; }
    Sidebar *sidebar() const { return m_sidebar; }
    // The page shown, or nullptr while the wizard is up.
    QWidget *currentPage() const { return m_page; }
    QWidget *onboarding() const { return m_onboarding; }
    bool showsShell() const;

protected:
    void showEvent(QShowEvent *) override;

private:
    void applyGate();
    void showPage(NavItem item);
    void animateSidebar(bool visible);

    DashboardState *m_state;
    QStackedLayout *m_stack;
    QWidget *m_shell;
    Sidebar *m_sidebar;
    QVBoxLayout *m_pageLayout;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_onboarding;
    QVariantAnimation m_sidebarWidth;
};

} // namespace olvane::app
