#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"
#include "pages/memories/MemoriesView.h"
#include "pages/memories/MemoryBlocksView.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class EntitiesView : public PlaceholderPage
{
public:
    explicit EntitiesView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
