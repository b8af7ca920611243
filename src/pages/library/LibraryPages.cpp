#include "pages/library/LibraryPages.h"

namespace olvane::pages {

AuditTrailView::AuditTrailView(const PageEnvironment &, Mode mode, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Audit Trail"), QStringLiteral("clock.arrow.circlepath"), parent)
    , m_mode(mode)
{
}

} // namespace olvane::pages
