#pragma once

#include "ui/Card.h"

namespace olvane::ui {
class ReadingText;
}

namespace olvane::pages {

// One side of a proposed change: a sign ("−" removed, "+" added) in the tint, the whole text
// beside it, selectable, on a faint wash of the tint. accessibleName names the side.
class DiffLine : public ui::Card
{
    Q_OBJECT
public:
    DiffLine(const QString &marker, const QString &text, const ui::ZelToken &tint, const QString &accessibleName,
             QWidget *parent = nullptr);

    QString marker() const { return m_marker; }
    // The text as shown.
    QString text() const;
    ui::ReadingText *textView() const { return m_text; }

private:
    QString m_marker;
    ui::ReadingText *m_text;
};

} // namespace olvane::pages
