/*
 * Builds the assistant page as a placeholder titled Assistant with the sparkles symbol; the
 * environment goes unused.
 */
#include "pages/assistant/AssistantPages.h"

namespace olvane::pages {

AssistantView::AssistantView(const PageEnvironment &, QWidget *parent)
    : PlaceholderPage(QStringLiteral("Assistant"), QStringLiteral("sparkles"), parent)
{
}

} // namespace olvane::pages
