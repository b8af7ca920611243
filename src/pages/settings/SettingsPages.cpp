#include "pages/settings/SettingsPages.h"

namespace olvane::pages {

SettingsView::SettingsView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Settings"), QStringLiteral("gearshape"), parent)
{
}

} // namespace olvane::pages
