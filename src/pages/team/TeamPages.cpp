/*
 * Gives the Webhooks page a placeholder with a title and a symbol, and ignores the page
 * environment.
 */
#include "pages/team/TeamPages.h"

namespace olvane::pages {

WebhooksView::WebhooksView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Webhooks"), QStringLiteral("arrow.triangle.2.circlepath"), parent)
{
}

} // namespace olvane::pages
