#include "pages/memories/MemoriesPages.h"

namespace olvane::pages {

MemoryBlocksView::MemoryBlocksView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Memory Blocks"), QStringLiteral("square.stack.3d.up"), parent)
{
}

EntitiesView::EntitiesView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Entities"), QStringLiteral("point.3.connected.trianglepath.dotted"), parent)
{
}

} // namespace olvane::pages
