/*
 * Presents the knowledge graph page as a titled placeholder with an icon name, ignoring the
 * environment.
 */
#include "pages/graph/GraphPages.h"

namespace olvane::pages {

KnowledgeGalaxyView::KnowledgeGalaxyView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Knowledge Graph"), QStringLiteral("circle.hexagongrid"), parent)
{
}

} // namespace olvane::pages
