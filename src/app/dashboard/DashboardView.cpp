#include "app/dashboard/DashboardView.h"

#include "app/DesktopServicesOpener.h"

#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "api/ServerMonitor.h"
#include "app/dashboard/PageFactory.h"
#include "app/dashboard/Sidebar.h"
#include "pages/environment/EngineAdapters.h"
#include "pages/onboarding/OnboardingView.h"
#include "ui/Motion.h"
#include "ui/Rule.h"
#include "ui/Zel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace olvane::app {

DashboardView::DashboardView(const pages::PageEnvironment &environment, QWidget *parent)
    : DashboardView(environment, Client::configured, parent)
{ }

DashboardView::DashboardView(const pages::PageEnvironment &environment, Client client, QWidget *parent)
    : QWidget(parent)
    , m_state(new DashboardState(environment, this))
    , m_stack(new QStackedLayout(this))
{
    if (client == Client::awaitingConfiguration)
        m_state->awaitClientConfiguration();
    setObjectName(QStringLiteral("dashboardView"));
    // The window opens with the focus on the view itself, so no control shows a focus ring
    // before the keyboard is used; the first Tab moves to the first control.
    setFocusPolicy(Qt::ClickFocus);
    m_shell = new QWidget(this);
    auto *row = new QHBoxLayout(m_shell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(*m_state, m_shell);
    m_sidebar->setFixedWidth(Sidebar::expandedWidth);
    row->addWidget(m_sidebar);
    row->addWidget(new ui::Rule(Qt::Vertical, ui::ZEL::hairline, m_shell));
    // Every page paints its own background; the host holds it and nothing more.
    auto *host = new QWidget(m_shell);
    m_pageLayout = new QVBoxLayout(host);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(host, 1);
    m_stack->addWidget(m_shell);
    // Shown while the first launch waits for the client: nothing to flash and take back.
    m_pending = new QWidget(this);
    m_stack->addWidget(m_pending);

    const ui::Motion::Spring spring = ui::Motion::spring(0.32, 0.82);
    m_sidebarWidth.setEasingCurve(spring.curve);
    m_sidebarWidth.setDuration(spring.durationMs);
    connect(&m_sidebarWidth, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_sidebar->setFixedWidth(value.toInt()); });

    connect(m_state, &DashboardState::selectionChanged, this, &DashboardView::showPage);
    connect(m_state, &DashboardState::sidebarVisibleChanged, this, &DashboardView::animateSidebar);
    connect(m_state, &DashboardState::onboardedChanged, this, &DashboardView::applyGate);
    connect(m_state, &DashboardState::gateDecided, this, &DashboardView::applyGate);
    applyGate();
}

DashboardView *DashboardView::createForApplication(api::ApiClient *api, pages::ActionContext *actions, api::IngestOutbox *outbox,
                                                   Client client, QWidget *parent)
{
    auto *monitor = new api::ServerMonitor(api);
    auto *reachability = new pages::EngineReachability(monitor, monitor);
    auto *pageOutbox = new pages::EngineOutbox(outbox, monitor);
    pages::PageEnvironment environment = pages::applicationEnvironment(api, reachability, pageOutbox, monitor);
    environment.desktop = new DesktopServicesOpener(monitor);
    environment.actions = actions;
    auto *view = new DashboardView(environment, client, parent);
    monitor->setParent(view);
    view->m_ownMonitor = monitor;
    monitor->setPaused(!view->isVisible());
    return view;
}

bool DashboardView::showsShell() const
{
    return m_stack->currentWidget() == m_shell;
}

void DashboardView::applyGate()
{
    if (m_state->gatePending()) {
        m_stack->setCurrentWidget(m_pending);
        return;
    }
    if (!m_state->onboarded()) {
        if (!m_onboarding) {
            QPointer<DashboardState> state(m_state);
            m_onboarding = new pages::OnboardingView(m_state->environment(), [state] {
                if (state)
                    state->finishOnboarding();
            }, this);
            m_stack->addWidget(m_onboarding);
        }
        m_stack->setCurrentWidget(m_onboarding);
        return;
    }
    m_stack->setCurrentWidget(m_shell);
    if (m_onboarding) {
        // Later, since its own button may have led here; a wizard wanted again is a new one.
        m_stack->removeWidget(m_onboarding);
        m_onboarding->deleteLater();
        m_onboarding = nullptr;
    }
    if (!m_page)
        showPage(m_state->selection());
    if (isVisible())
        m_state->shellShown();
}

void DashboardView::showPage(NavItem item)
{
    if (m_page) {
        // Deleting the page ends its loads; nothing of it survives the switch.
        m_pageLayout->removeWidget(m_page);
        delete m_page;
    }
    m_page = buildPage(item, m_state->environment(), m_pageLayout->parentWidget());
    m_pageLayout->addWidget(m_page);
    m_page->show();
}

void DashboardView::animateSidebar(bool visible)
{
    m_sidebarWidth.stop();
    m_sidebarWidth.setStartValue(m_sidebar->width());
    m_sidebarWidth.setEndValue(visible ? Sidebar::expandedWidth : Sidebar::collapsedWidth);
    m_sidebarWidth.start();
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_ownMonitor)
        m_ownMonitor->setPaused(false);
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    m_state->rootAppeared();
    if (showsShell())
        m_state->shellShown();
}

void DashboardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden or minimised, nobody looks: the tray's own poll goes on watching the engine.
    if (m_ownMonitor)
        m_ownMonitor->setPaused(true);
}

} // namespace olvane::app
