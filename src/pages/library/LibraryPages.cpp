/*
 * A placeholder page titled "Lifecycle" with its symbol; it ignores the page environment.
 */
#include "pages/library/LibraryPages.h"

namespace olvane::pages {

LifecycleView::LifecycleView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Lifecycle"), QStringLiteral("arrow.triangle.2.circlepath"), parent)
{
}

} // namespace olvane::pages
