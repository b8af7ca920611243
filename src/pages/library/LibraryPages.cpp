#include "pages/library/LibraryPages.h"

namespace olvane::pages {

LifecycleView::LifecycleView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Lifecycle"), QStringLiteral("arrow.triangle.2.circlepath"), parent)
{
}

AuditTrailView::AuditTrailView(const PageEnvironment &, Mode mode, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Audit Trail"), QStringLiteral("clock.arrow.circlepath"), parent)
    , m_mode(mode)
{
}

} // namespace olvane::pages
