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

ModelManagerView::ModelManagerView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Models"), QStringLiteral("cpu"), parent)
{
}

} // namespace olvane::pages
