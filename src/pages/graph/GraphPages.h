#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class KnowledgeGalaxyView : public PlaceholderPage
{
public:
    explicit KnowledgeGalaxyView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
