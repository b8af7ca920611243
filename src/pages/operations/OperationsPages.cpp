#include "pages/operations/OperationsPages.h"

namespace olvane::pages {

GatewayReviewView::GatewayReviewView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Gateway"), QStringLiteral("bubble.left.and.text.bubble.right"), parent)
{
}

FineTuningView::FineTuningView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Fine-tuning"), QStringLiteral("wand.and.stars"), parent)
{
}

WorkerHealthView::WorkerHealthView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Workers"), QStringLiteral("gearshape.2"), parent)
{
}

} // namespace olvane::pages
