/*
 * Builds a new page widget for a navigation item, passing it the page environment and making it a
 * child of the given parent. The caller places the widget and deletes it when the page is
 * switched.
 */
#include "app/dashboard/PageFactory.h"

#include "pages/assistant/AssistantPages.h"
#include "pages/audit/AuditTrailView.h"
#include "pages/connections/ConnectionsPages.h"
#include "pages/graph/GraphPages.h"
#include "pages/import/ImportView.h"
#include "pages/library/PagesView.h"
#include "pages/lifecycle/LifecycleView.h"
#include "pages/memories/MemoriesPages.h"
#include "pages/operations/FineTuningView.h"
#include "pages/operations/GatewayReviewView.h"
#include "pages/operations/ModelManagerView.h"
#include "pages/operations/PromptView.h"
#include "pages/operations/RouterView.h"
#include "pages/operations/WorkersView.h"
#include "pages/overview/OverviewView.h"
#include "pages/settings/SettingsPages.h"
#include "pages/team/TeamPages.h"

namespace olvane::app {

QWidget *buildPage(NavItem item, const pages::PageEnvironment &env, QWidget *parent)
{
    using namespace olvane::pages;
    // The switch has no default case, so a compiler can warn when an enumerator is added to
    // NavItem without a case here.
    switch (item) {
    case NavItem::overview: return new OverviewView(env, parent);
    case NavItem::assistant: return new AssistantView(env, parent);
    case NavItem::galaxy: return new KnowledgeGalaxyView(env, parent);
    case NavItem::memories: return new MemoriesView(env, parent);
    case NavItem::pages: return new PagesView(env, parent);
    case NavItem::blocks: return new MemoryBlocksView(env, parent);
    case NavItem::entities: return new EntitiesView(env, parent);
    case NavItem::profiles: return new ProfilesView(env, parent);
    case NavItem::tenants: return new TenantsView(env, parent);
    case NavItem::webhooks: return new WebhooksView(env, parent);
    case NavItem::connections: return new ConnectionsView(env, parent);
    case NavItem::prompt: return new PromptView(env, parent);
    case NavItem::router: return new RouterView(env, parent);
    case NavItem::gateway: return new GatewayReviewView(env, parent);
    case NavItem::finetuning: return new FineTuningView(env, parent);
    case NavItem::importer: return new ImportView(env, parent);
    case NavItem::audit: return new AuditTrailView(env, parent);
    case NavItem::lifecycle: return new LifecycleView(env, parent);
    case NavItem::workers: return new WorkersView(env, parent);
    case NavItem::models: return new ModelManagerView(env, parent);
    case NavItem::settings: return new SettingsView(env, parent);
    }
    // Reached only for a value outside the declared enumerators. The return after it keeps
    // compilers satisfied that the function always returns a value.
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace olvane::app
