/*
 * Shows a title header and a fixed not-available line over an empty environment, so its state has
 * no client, monitor or action context, and its load() is the base one that does nothing.
 */
#include "pages/environment/PlaceholderPage.h"

#include "ui/Headers.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"

#include <QVBoxLayout>

namespace olvane::pages {

PlaceholderPage::PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent)
    : PageView(new PageState(PageEnvironment{}), parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(new ui::ZELPageHeader(title, {}, content));
    column->addWidget(new ui::EmptyStateView(QStringLiteral("This page is not available yet."), symbol, content), 1);
    setContent(content);
}

} // namespace olvane::pages
