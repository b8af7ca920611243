#pragma once

#include "app/dashboard/DashboardState.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace olvane::api {
class IngestOutbox;
class ServerMonitor;
} // namespace olvane::api

namespace olvane::app {

class Sidebar;

// The dashboard window's root: the first-run wizard until it is finished, then the shell of the
// sidebar, a rule and the selected page, which is built anew on every switch.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    // Whether the client already holds its token and first-run flag. Start-up shows the window
    // before it configures the client; until then a first launch shows neither wizard nor shell.
    enum class Client { configured, awaitingConfiguration };

    explicit DashboardView(const pages::PageEnvironment &environment, QWidget *parent = nullptr);
    DashboardView(const pages::PageEnvironment &environment, Client client, QWidget *parent = nullptr);
    // The application's dashboard: its client, offline outbox and action context, and a
    // reachability monitor over that client that the view owns for its lifetime.
    static DashboardView *createForApplication(api::ApiClient *api, pages::ActionContext *actions, api::IngestOutbox *outbox,
                                               Client client = Client::configured, QWidget *parent = nullptr);

    DashboardState *state() const { return m_state; }
    Sidebar *sidebar() const { return m_sidebar; }
    // The page shown, or nullptr while the wizard is up.
    QWidget *currentPage() const { return m_page; }
    QWidget *onboarding() const { return m_onboarding; }
    bool showsShell() const;

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void applyGate();
    void showPage(NavItem item);
    void animateSidebar(bool visible);

    DashboardState *m_state;
    QStackedLayout *m_stack;
    QWidget *m_shell;
    QWidget *m_pending;
    Sidebar *m_sidebar;
    QVBoxLayout *m_pageLayout;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_onboarding;
    QVariantAnimation m_sidebarWidth;
    // The application's monitor, which this view owns: it polls only while the view is on screen.
    QPointer<api::ServerMonitor> m_ownMonitor;
};

} // namespace olvane::app
