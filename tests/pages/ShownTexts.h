#pragma once

#include "ui/ReadingText.h"

#include <QLabel>
#include <QStringList>

namespace olvane::pagetest {

// The non-empty texts people see under root, labels and reading views alike, in the order the
// widgets were made.
inline QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *reading = qobject_cast<const ui::ReadingText *>(widget))
            text = reading->text();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

} // namespace olvane::pagetest
