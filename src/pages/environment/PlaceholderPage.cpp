#include "pages/environment/PlaceholderPage.h"

#include "ui/Headers.h"
#include "ui/SmallViews.h"
#include "ui/Zel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

PlaceholderPage::PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ui::ZELPageHeader(title, {}, this));
    column->addWidget(new ui::EmptyStateView(QStringLiteral("This page is not available yet."), symbol, this), 1);
}

void PlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgPage.resolve(this));
}

} // namespace olvane::pages
