#pragma once

#include "ui/Card.h"

namespace olvane::pages {

// One side of a proposed change: a sign ("−" removed, "+" added) in the tint, the whole text
// beside it, on a faint wash of the tint.
class DiffLine : public ui::Card
{
    Q_OBJECT
public:
    DiffLine(const QString &marker, const QString &text, const ui::ZelToken &tint, QWidget *parent = nullptr);

    QString marker() const { return m_marker; }
    QString text() const { return m_text; }

private:
    QString m_marker;
    QString m_text;
};

} // namespace olvane::pages
