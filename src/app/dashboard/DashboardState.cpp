/*
 * Keeps the dashboard's selected page, sidebar form and search text, and emits a change signal
 * only when a value really changes. It also holds the first-launch gate, which waits for both the
 * root appearing and, when asked, the client's configuration before deciding. Once the shell is
 * shown it starts watching the client's pending navigation and the monitor's online generation.
 * Each value is compared against the last one seen, and a change starts a navigation or a detached
 * outbox flush. The footer status is derived on demand from the monitor's reachability and the
 * supervisor's running state.
 */
#include "app/dashboard/DashboardState.h"

#include "api/ApiClient.h"
#include "engine/PreferenceFlags.h"
#include "engine/PreferenceNotifier.h"
#include "engine/ServerManager.h"


namespace olvane::app {

namespace {

// Runs to its end whatever happens to the dashboard; the outbox outlives it.
QCoro::Task<> flushDetached(QPointer<pages::Outbox> outbox)
{
    // A null pointer, either because the environment has no outbox or because it was already
    // destroyed, makes the task end at once without flushing.
    if (outbox)
        co_await outbox->flush();
}

} // namespace

DashboardState::DashboardState(const pages::PageEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
    // Only the onboarded key is turned into a signal, which the view uses to re-apply its gate;
    // changes to the has-ever-launched key emit nothing.
    connect(engine::PreferenceNotifier::instance(), &engine::PreferenceNotifier::changed, this, [this](const QString &key) {
        if (key == onboardedKey)
            Q_EMIT onboardedChanged(onboarded());
    });
    // Reachability decides the first branch of footerStatus, so each change may alter the footer.
    if (m_environment.monitor)
        connect(m_environment.monitor, &pages::Reachability::reachableChanged, this, &DashboardState::footerChanged);
    if (api::ApiClient *api = m_environment.api) {
        // Start-up hands the client its supervisor after the dashboard exists.
        connect(api, &api::ApiClient::serverManagerChanged, this, &DashboardState::watchSupervisor);
        // Called now as well, since the client may already hold its supervisor when the dashboard
        // is built.
        watchSupervisor();
    }
}

void DashboardState::watchSupervisor()
{
    engine::ServerManager *supervisor = m_environment.api ? m_environment.api->serverManager() : nullptr;
    // The same supervisor, including null twice, makes no new connection and emits nothing, so
    // repeated notices never duplicate the isRunningChanged connection.
    if (supervisor == m_supervisor)
        return;
    if (m_supervisor)
        disconnect(m_supervisor, nullptr, this, nullptr);
    m_supervisor = supervisor;
    if (supervisor)
        connect(supervisor, &engine::ServerManager::isRunningChanged, this, &DashboardState::footerChanged);
    // Emitted on every real change of supervisor, because footerStatus reads it to choose between
    // Starting and Inactive.
    Q_EMIT footerChanged();
}

void DashboardState::select(NavItem item)
{
    // Re-selecting the current item emits nothing, so the view does not rebuild the page.
    if (item == m_selection)
        return;
    m_selection = item;
    Q_EMIT selectionChanged(item);
}

void DashboardState::setSidebarVisible(bool visible)
{
    if (visible == m_sidebarVisible)
        return;
    m_sidebarVisible = visible;
    Q_EMIT sidebarVisibleChanged(visible);
}

void DashboardState::setNavQuery(const QString &query)
{
    if (query == m_navQuery)
        return;
    m_navQuery = query;
    Q_EMIT navQueryChanged(query);
}

bool DashboardState::onboarded() const
{
    // Read from the stored flag on every call with no cache, so writes from anywhere are seen at
    // once.
    return engine::readFlag(onboardedKey);
}

bool DashboardState::hasEverLaunched() const
{
    return engine::readFlag(hasEverLaunchedKey);
}

void DashboardState::finishOnboarding()
{
    // No signal is emitted here; onboardedChanged comes only through the preference notifier's
    // change for this key.
    engine::writeFlag(onboardedKey, true);
}

void DashboardState::rootAppeared()
{
    m_rootAppeared = true;
    // While the client is awaited, the decision moves to clientConfigured; m_rootAppeared records
    // that the root has already appeared.
    if (!m_awaitingClient)
        decideFirstLaunch();
}

void DashboardState::awaitClientConfiguration()
{
    m_awaitingClient = true;
}

void DashboardState::clientConfigured()
{
    // Without a prior awaitClientConfiguration, this does nothing and emits no gateDecided.
    if (!m_awaitingClient)
        return;
    m_awaitingClient = false;
    // If the root has not appeared yet, rootAppeared makes the decision later, because
    // m_awaitingClient is now false.
    if (m_rootAppeared)
        decideFirstLaunch();
    Q_EMIT gateDecided();
}

bool DashboardState::gatePending() const
{
    // Only a first launch is held. An installation with either flag set returns false even while
    // the client is still awaited.
    return m_awaitingClient && !hasEverLaunched() && !onboarded();
}

void DashboardState::decideFirstLaunch()
{
    // Once the has-ever-launched flag is written, every later call returns here, including the
    // ones from each show of the root.
    if (hasEverLaunched())
        return;
    const api::ApiClient *api = m_environment.api;
    // An existing installation means the client has an admin token and reports no first run; it is
    // marked onboarded so the wizard is skipped. A missing client or an empty token leaves the
    // wizard in place.
    if (!onboarded() && api && !api->adminToken().isEmpty() && !api->isFirstRun())
        engine::writeFlag(onboardedKey, true);
    // Written in every case, so this decision is taken only once per installation.
    engine::writeFlag(hasEverLaunchedKey, true);
}

void DashboardState::shellShown()
{
    if (m_environment.monitor)
        m_environment.monitor->start();
    // The monitor call sits above this guard, so it runs on every call; the connections below are
    // made only once.
    if (m_watching)
        return;
    m_watching = true;
    if (api::ApiClient *api = m_environment.api) {
        // Taken as already seen: a title that is pending at this moment is not acted on, and only
        // later writes count.
        m_lastNavigation = api->pendingNavigation();
        connect(api, &api::ApiClient::pendingNavigationChanged, this, &DashboardState::pendingNavigationChanged);
    }
    if (pages::Reachability *monitor = m_environment.monitor) {
        m_lastGeneration = monitor->onlineGeneration();
        connect(monitor, &pages::Reachability::onlineGenerationChanged, this, &DashboardState::onlineGenerationChanged);
    }
}

void DashboardState::pendingNavigationChanged()
{
    api::ApiClient *api = m_environment.api;
    // The client is non-null here, because this slot is connected only when the environment has
    // one.
    const QString title = api->pendingNavigation();
    // The client notifies on every write; only a different value is a request.
    if (title == m_lastNavigation)
        return;
    m_lastNavigation = title;
    // An empty title is the cleared state, which this method writes below itself. It is recorded
    // but opens nothing.
    if (title.isEmpty())
        return;
    // An unknown title is left pending and is remembered as seen, so it is not retried until the
    // value changes.
    if (const std::optional<NavItem> item = Nav::fromTitle(title)) {
        select(*item);
        api->setPendingNavigation(QString());
    }
}

void DashboardState::onlineGenerationChanged(int generation)
{
    if (generation == m_lastGeneration)
        return;
    m_lastGeneration = generation;
    // Counts flushes started, not finished; the flush task is not awaited here.
    ++m_flushesStarted;
    flushDetached(m_environment.outbox);
}

FooterStatus DashboardState::footerStatus() const
{
    // Reachability takes precedence. When the monitor is unreachable but the supervisor is
    // running, the footer shows amber Starting; when neither holds, it shows red Inactive.
    if (m_environment.monitor && m_environment.monitor->reachable())
        return {QStringLiteral("Active"), ui::ZEL::okGreen};
    const api::ApiClient *api = m_environment.api;
    if (api && api->serverManager() && api->serverManager()->isRunning())
        return {QStringLiteral("Starting"), ui::ZEL::warnAmber};
    return {QStringLiteral("Inactive"), ui::ZEL::errorRed};
}

} // namespace olvane::app
