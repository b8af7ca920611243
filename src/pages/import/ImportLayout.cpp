/*
 * Builds a section heading: a small symbol and the title in one row, held to the left by a
 * trailing stretch.
 */
#include "pages/import/ImportLayout.h"

#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QWidget>

namespace olvane::pages {

QWidget *importSectionTitle(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = ui::row(heading, ui::Spacing::xs);
    row->addWidget(new ui::SymbolImage(symbol, 11, ui::ZEL::inkMid, heading), 0, Qt::AlignVCenter);
    auto *label = ui::label(ImportLayout::sectionTitle, title, ui::ZEL::ink, heading);
    // The name lets a caller find this label with findChild and set its text later, as the review
    // section does.
    label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return heading;
}

} // namespace olvane::pages
