#include "pages/operations/OperationsPages.h"

namespace olvane::pages {

FineTuningView::FineTuningView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Fine-tuning"), QStringLiteral("wand.and.stars"), parent)
{
}

} // namespace olvane::pages
