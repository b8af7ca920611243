#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"
#include "pages/operations/GatewayReviewView.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class FineTuningView : public PlaceholderPage
{
public:
    explicit FineTuningView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
