#include "pages/memories/MemoriesPages.h"

namespace olvane::pages {

EntitiesView::EntitiesView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Entities"), QStringLiteral("point.3.connected.trianglepath.dotted"), parent)
{
}

} // namespace olvane::pages
