#include "pages/library/DiffLine.h"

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

DiffLine::DiffLine(const QString &marker, const QString &text, const ui::ZelToken &tint, QWidget *parent)
    : ui::Card(parent)
    , m_marker(marker)
    , m_text(text)
{
    setFill(tint, washOpacity);
    setEdgeless();
    auto *row = ui::row(this, ui::Spacing::xs, ui::Spacing::sides(ui::Spacing::s, paddingV));
    row->addWidget(ui::label(markerStyle, marker, tint, this), 0, Qt::AlignTop);
    row->addWidget(ui::selectableLabel(textStyle, text, ui::ZEL::inkSoft, this), 1);
}

} // namespace olvane::pages
