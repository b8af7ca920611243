/*
 * Switches a ZelButton between idle and busy: while busy the symbol is cleared, SpinnerTurn turns,
 * and the base class's leading slot gets the spinner's side plus Spacing::xs and is painted with
 * one spinner frame at the turn's current phase.
 */
#include "ui/BusyButton.h"

#include "ui/LoadState.h"
#include "ui/Spacing.h"

namespace olvane::ui {

BusyButton::BusyButton(const QString &text, const QString &symbol, const ButtonStyle &style, const ZelToken &spinnerTint,
                       qreal spinnerSide, QWidget *parent)
    : ZelButton(text, symbol, style, parent)
    , m_idleSymbol(symbol)
    , m_spinnerTint(spinnerTint)
    , m_spinnerSide(spinnerSide)
{
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setSymbol(busy ? QString() : m_idleSymbol);
    m_turn.setTurning(busy);
    // The leading width changes with the busy state, so the layout must ask for a new size hint.
    updateGeometry();
    update();
}

qreal BusyButton::leadingWidth() const
{
    return m_busy ? m_spinnerSide + Spacing::xs : 0;
}

void BusyButton::paintLeading(QPainter &painter, const QRectF &rect, const QColor &)
{
    // The spinner is a square of m_spinnerSide, vertically centred on the leading rectangle and
    // flush with its left edge; the passed label colour is ignored in favour of the spinner tint.
    const QRectF box(rect.left(), rect.center().y() - m_spinnerSide / 2, m_spinnerSide, m_spinnerSide);
    ZelSpinner::paintFrame(painter, box, m_spinnerTint.resolve(this), m_turn.phase());
}

} // namespace olvane::ui
