/*
 * Turns a text style into a font, the brand face or the system font, tracked only when tracking is
 * non-zero, and makes labels set in it.
 */
#include "ui/TextRoles.h"

#include "ui/ZelFonts.h"
#include "ui/ZelLabel.h"

namespace olvane::ui {

QFont TextStyle::font() const
{
    QFont font = brand ? ZELFonts::brand(points) : systemFont(points, weight, monospaced);
    return tracking != 0 ? withTracking(font, tracking) : font;
}

ZelLabel *label(const TextStyle &role, const QString &text, const ZelToken &colour, QWidget *parent)
{
    return new ZelLabel(text, role.font(), colour, parent);
}

ZelLabel *selectableLabel(const TextStyle &role, const QString &text, const ZelToken &colour, QWidget *parent, Wrap wrap)
{
    auto *shown = label(role, text, colour, parent);
    // Selection by mouse and keyboard; wrapping follows the Wrap argument.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrap(wrap == Wrap::words);
    return shown;
}

} // namespace olvane::ui
