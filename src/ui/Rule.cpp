/*
 * A one-pixel line: the thin side is fixed by orientation, and each paint fills the widget with
 * the token resolved then.
 */
#include "ui/Rule.h"

#include <QPainter>

namespace olvane::ui {

Rule::Rule(Qt::Orientation orientation, const ZelToken &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Rule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_colour.resolve(this));
}

} // namespace olvane::ui
