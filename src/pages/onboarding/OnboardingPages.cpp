#include "pages/onboarding/OnboardingPages.h"

namespace olvane::pages {

ImportView::ImportView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Import"), QStringLiteral("square.and.arrow.down.on.square"), parent)
{
}

} // namespace olvane::pages
