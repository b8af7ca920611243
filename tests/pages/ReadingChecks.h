#pragma once

#include "support/TestSupport.h"
#include "ui/ReadingText.h"

#include <QString>

namespace olvane::pagetest {

// Engine text far past a label's cut (5,000 characters of prose with markup and emoji), with a
// last line a cut would lose.
inline QString pastLabelLimit()
{
    return test::readingProse(5000) + QStringLiteral("\n<b>last line</b> of the text \u2014 END");
}

// Why view does not show text whole, as plain text, wrapped and selectable by mouse and keyboard;
// empty when it does.
inline QString readingFault(const ui::ReadingText *view, const QString &text)
{
    if (!view)
        return QStringLiteral("no reading view");
    if (view->text() != text)
        return QStringLiteral("shows %1 of %2 characters, ending \"%3\"")
            .arg(view->text().size())
            .arg(text.size())
            .arg(view->text().right(20));
    if (!view->isReadOnly())
        return QStringLiteral("editable");
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if ((view->textInteractionFlags() & selectable) != selectable)
        return QStringLiteral("not selectable by mouse and keyboard");
    if (view->lineWrapMode() != QPlainTextEdit::WidgetWidth)
        return QStringLiteral("does not wrap");
    return {};
}

} // namespace olvane::pagetest
