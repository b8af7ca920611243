/*
 * Builds one side of a diff as an edgeless card washed in the tint. A marker label in the tint
 * sits at the top left, and a ReadingText beside it takes the remaining width.
 */
#include "pages/library/DiffLine.h"

#include "ui/ReadingText.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>

namespace olvane::pages {

namespace {
constexpr ui::TextStyle markerStyle{11, QFont::Normal, true};
constexpr ui::TextStyle textStyle{11.5};
constexpr qreal washOpacity = 0.07;
constexpr int paddingV = 5;
} // namespace

DiffLine::DiffLine(const QString &marker, const QString &text, const ui::ZelToken &tint, const QString &accessibleName, QWidget *parent)
    : ui::Card(parent)
    , m_marker(marker)
    , m_text(new ui::ReadingText(accessibleName, textStyle, ui::ZEL::inkSoft, this))
{
    // The tint is laid at 7% opacity behind the row.
    setFill(tint, washOpacity);
    setEdgeless();
    auto *row = ui::row(this, ui::Spacing::xs, ui::Spacing::sides(ui::Spacing::s, paddingV));
    // AlignTop keeps the sign level with the text's first line when the text is taller than one
    // line.
    row->addWidget(ui::label(markerStyle, marker, tint, this), 0, Qt::AlignTop);
    m_text->setText(text);
    // Stretch 1 gives the text every pixel the marker leaves.
    row->addWidget(m_text, 1);
}

QString DiffLine::text() const
{
    return m_text->text();
}

} // namespace olvane::pages
