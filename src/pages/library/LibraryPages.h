#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"
#include "pages/library/PagesView.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class AuditTrailView : public PlaceholderPage
{
public:
    enum class Mode { timeline, diff, timeTravel };
    AuditTrailView(const PageEnvironment &environment, Mode mode, QWidget *parent = nullptr);
    Mode mode() const { return m_mode; }

private:
    Mode m_mode;
};

} // namespace olvane::pages
