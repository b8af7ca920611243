#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"
#include "pages/library/PagesView.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class LifecycleView : public PlaceholderPage
{
public:
    explicit LifecycleView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
