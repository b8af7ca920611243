/*
 * Builds the memory browser's shared panel widgets from the ui kit. metadataGrid places its rows
 * inside a glassPanel and shows each value as a selectableText label. panelSection stacks either a
 * plain title or the caller's own title row above a body.
 */
#include "pages/memories/PanelParts.h"

#include "ui/Card.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {
constexpr ui::TextStyle sectionTitleStyle{13, QFont::DemiBold};
}

ui::Card *glassPanel(QWidget *parent)
{
    auto *panel = new ui::Card(parent);
    panel->setFill(ZEL::bgSurface);
    panel->setStroke(ZEL::hairline, 1.0, 0.5);
    return panel;
}

ui::ZelLabel *selectableText(const QString &text, const QFont &font, const ui::ZelToken &colour, QWidget *parent)
{
    auto *label = new ui::ZelLabel(text, font, colour, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

QWidget *panelSection(const QString &title, QWidget *titleRow, QWidget *body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, Spacing::s);
    // A title row given by the caller replaces the plain title entirely, and title is then
    // ignored.
    if (titleRow)
        column->addWidget(titleRow);
    else
        column->addWidget(ui::label(sectionTitleStyle, title, ZEL::ink, box));
    column->addWidget(body);
    return box;
}

ui::Card *metadataGrid(const QList<std::pair<QString, QString>> &rows, QWidget *parent)
{
    auto *panel = glassPanel(parent);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(Spacing::all(Spacing::m));
    grid->setHorizontalSpacing(Spacing::l);
    grid->setVerticalSpacing(Spacing::s);
    // Each pair takes one grid row, with the caption in column 0 and the value in column 1, so two
    // pairs fill rows 0 and 1.
    int line = 0;
    for (const auto &[name, value] : rows) {
        auto *label = ui::label(ui::TextRole::caption, name, ZEL::inkMid, panel);
        grid->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignTop);
        auto *shown = selectableText(value, ui::TextRole::monoCaption.font(), ZEL::ink, panel);
        // A row named "Id" gets a value label named "meta:Id", and two rows with the same name
        // give two labels with the same name.
        shown->setObjectName(u"meta:"_s + name);
        grid->addWidget(shown, line, 1);
        ++line;
    }
    // Only the value column stretches, so captions keep their natural width and any extra space
    // goes to the values.
    grid->setColumnStretch(1, 1);
    return panel;
}

} // namespace olvane::pages
