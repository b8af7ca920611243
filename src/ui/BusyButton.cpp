#include "ui/BusyButton.h"

#include "ui/LoadState.h"
#include "ui/Spacing.h"

#include <QTimerEvent>

#include <cmath>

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
    if (busy) {
        m_timer = startTimer(80);
    } else if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    updateGeometry();
    update();
}

qreal BusyButton::leadingWidth() const
{
    return m_busy ? m_spinnerSide + Spacing::xs : 0;
}

void BusyButton::paintLeading(QPainter &painter, const QRectF &rect, const QColor &)
{
    const QRectF box(rect.left(), rect.center().y() - m_spinnerSide / 2, m_spinnerSide, m_spinnerSide);
    ZelSpinner::paintFrame(painter, box, m_spinnerTint.resolve(this), m_phase);
}

void BusyButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer) {
        ZelButton::timerEvent(event);
        return;
    }
    m_phase = std::fmod(m_phase + 1.0 / 8, 1.0);
    update();
}

} // namespace olvane::ui
