#include "pages/operations/OperationsPages.h"

namespace olvane::pages {

FineTuningView::FineTuningView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Fine-tuning"), QStringLiteral("wand.and.stars"), parent)
{
}

WorkerHealthView::WorkerHealthView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Workers"), QStringLiteral("gearshape.2"), parent)
{
}

} // namespace olvane::pages
