#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"
#include "pages/team/ProfilesView.h"
#include "pages/team/TenantsView.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class WebhooksView : public PlaceholderPage
{
public:
    explicit WebhooksView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
