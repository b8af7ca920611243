/*
 * Defines three operations pages as placeholders: each constructor ignores the page environment
 * and hands PlaceholderPage only a fixed title and symbol name.
 */
#include "pages/operations/OperationsPages.h"

namespace olvane::pages {

GatewayReviewView::GatewayReviewView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Gateway"), QStringLiteral("bubble.left.and.text.bubble.right"), parent)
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
