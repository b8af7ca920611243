/*
 * Defines a ConnectionsView constructor that shows a placeholder page titled Connections.
 */
#include "pages/connections/ConnectionsPages.h"

namespace olvane::pages {

ConnectionsView::ConnectionsView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Connections"), QStringLiteral("app.connected.to.app.below.fill"), parent)
{
}

} // namespace olvane::pages
