#include "pages/team/TeamPages.h"

namespace olvane::pages {

ProfilesView::ProfilesView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Profiles"), QStringLiteral("person.2"), parent)
{
}

WebhooksView::WebhooksView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Webhooks"), QStringLiteral("arrow.triangle.2.circlepath"), parent)
{
}

} // namespace olvane::pages
