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

ModelManagerView::ModelManagerView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Models"), QStringLiteral("cpu"), parent)
{
}

} // namespace olvane::pages
