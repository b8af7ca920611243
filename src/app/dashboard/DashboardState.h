#pragma once

#include "app/dashboard/NavItem.h"
#include "pages/environment/PageEnvironment.h"
#include "ui/Zel.h"

#include <QObject>
#include <QPointer>

namespace olvane::engine {
class ServerManager;
}

namespace olvane::app {

// The engine's state as the sidebar's footer shows it.
struct FooterStatus {
    QString label;
    ui::ZelToken colour;
    bool operator==(const FooterStatus &) const = default;
};

// The dashboard's own state: the selected page, the sidebar's form and search text, the first-run
// gate, and its reactions to navigation requests and to the engine coming back. Views read it.
class DashboardState : public QObject
{
    Q_OBJECT
public:
    static inline const QString onboardedKey = QStringLiteral("zel.onboarding.done");
    static inline const QString hasEverLaunchedKey = QStringLiteral("zel.hasEverLaunched");

    explicit DashboardState(const pages::PageEnvironment &environment, QObject *parent = nullptr);

    const pages::PageEnvironment &environment() const { return m_environment; }

    NavItem selection() const { return m_selection; }
    void select(NavItem item);

    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);

    QString navQuery() const { return m_navQuery; }
    void setNavQuery(const QString &query);

    bool onboarded() const;
    bool hasEverLaunched() const;
    // The wizard's end: the shell replaces it at once and later launches open on the shell.
    void finishOnboarding();

    // The root came on screen: an existing installation with an admin token skips the wizard.
    // The decision reads the client's token and first-run flag, so while the client is still
    // waiting for its configuration it is taken once clientConfigured() is called.
    void rootAppeared();
    // Start-up configures the client after the window is shown: the first launch's decision waits.
    void awaitClientConfiguration();
    void clientConfigured();
    // The first launch's decision is still to come: the root shows neither wizard nor shell.
    bool gatePending() const;
    // The shell came on screen: the monitor starts (once), and navigation and the online
    // generation are watched from their values now on.
    void shellShown();

    FooterStatus footerStatus() const;

    // Flushes started for changes of the online generation.
    int flushesStarted() const { return m_flushesStarted; }

Q_SIGNALS:
    void selectionChanged(olvane::app::NavItem item);
    void sidebarVisibleChanged(bool visible);
    void navQueryChanged(const QString &query);
    void onboardedChanged(bool onboarded);
    // The first launch's decision was taken (the gate may show the shell or the wizard now).
    void gateDecided();
    void footerChanged();

private:
    void pendingNavigationChanged();
    void watchSupervisor();
    void onlineGenerationChanged(int generation);
    void decideFirstLaunch();

    pages::PageEnvironment m_environment;
    QPointer<engine::ServerManager> m_supervisor;
    NavItem m_selection = NavItem::overview;
    bool m_sidebarVisible = true;
    QString m_navQuery;
    bool m_watching = false;
    bool m_awaitingClient = false;
    bool m_rootAppeared = false;
    QString m_lastNavigation;
    int m_lastGeneration = 0;
    int m_flushesStarted = 0;
};

} // namespace olvane::app
