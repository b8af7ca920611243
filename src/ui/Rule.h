#pragma once

#include "ui/Zel.h"

#include <QWidget>

namespace olvane::ui {

// A 1 pt line in a token colour, across (horizontal) or down (vertical) its parent.
class Rule : public QWidget
{
    Q_OBJECT
public:
    Rule(Qt::Orientation orientation, const ZelToken &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ZelToken m_colour;
};

} // namespace olvane::ui
