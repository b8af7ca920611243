/*
 * A button that paints a symbol, with an optional label after it, in one colour token that is
 * resolved at paint time. setFace swaps the symbol and the colour and then repaints.
 */
#include "app/CaptureToggle.h"

#include "ui/Pointer.h"
#include "ui/Symbols.h"

#include <QFontMetrics>
#include <QPainter>

namespace olvane::app {

namespace {
constexpr qreal labelGap = 4;
}

CaptureToggle::CaptureToggle(const QString &symbol, qreal symbolPoints,
                             const std::optional<QString> &label, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSide(ui::Symbols::sideForPointSize(symbolPoints))
    , m_label(label)
    , m_labelFont(ui::systemFont(11))
{
    setToolTip(help);
    // With no focus policy, a click on the control leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    ui::zelPointer(this);
}

void CaptureToggle::setFace(const QString &symbol, const ui::ZelToken &colour)
{
    m_symbol = symbol;
    m_colour = colour;
    update();
}

QSize CaptureToggle::sizeHint() const
{
    qreal width = m_symbolSide;
    qreal height = m_symbolSide;
    if (m_label) {
        const QFontMetricsF metrics(m_labelFont);
        width += labelGap + metrics.horizontalAdvance(*m_label);
        height = std::max(height, metrics.height());
    }
    // Two pixels of margin go on each side, which matches the symbol's x of 2 in paintEvent. For a
    // side of 16 and a label 30 wide, the width is 16 + 4 + 30 + 4 = 54.
    return QSizeF(width + 4, height + 4).toSize();
}

void CaptureToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_colour.resolve(this);
    const QRectF symbolRect(2, (height() - m_symbolSide) / 2, m_symbolSide, m_symbolSide);
    ui::Symbols::paint(&painter, symbolRect, m_symbol, colour);
    if (m_label) {
        painter.setFont(m_labelFont);
        painter.setPen(colour);
        // The label fills the width left after the symbol and the gap, and is centred vertically.
        const QRectF labelRect(symbolRect.right() + labelGap, 0, width() - symbolRect.right() - labelGap, height());
        painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, *m_label);
    }
}

} // namespace olvane::app
