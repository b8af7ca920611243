#include "ui/Swatch.h"

#include <QPainter>

#include <cmath>

namespace olvane::ui {

Swatch::Swatch(qreal side, const ZelToken &colour, Shape shape, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_shape(shape)
{
    setFixedSize(qCeil(side), qCeil(side));
}

void Swatch::setColour(const ZelToken &colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void Swatch::setBlinking(std::optional<double> period)
{
    if (m_period == period)
        return;
    m_period = period;
    m_clock.restart();
    syncTimer();
    update();
}

qreal Swatch::opacityAt(double seconds, double period)
{
    const double phase = std::fmod(seconds / period, 2.0);
    const double t = phase < 1.0 ? phase : 2.0 - phase; // 0 at full, 1 at the faint end
    const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    return 1.0 - 0.65 * eased;
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_shape == Shape::circle);
    painter.setPen(Qt::NoPen);
    const qreal opacity = m_period ? opacityAt(m_clock.elapsed() / 1000.0, *m_period) : 1.0;
    painter.setBrush(m_colour.resolve(this, opacity));
    if (m_shape == Shape::circle)
        painter.drawEllipse(QRectF(rect()));
    else
        painter.drawRect(rect());
}

void Swatch::showEvent(QShowEvent *)
{
    syncTimer();
}

void Swatch::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void Swatch::timerEvent(QTimerEvent *)
{
    update();
}

void Swatch::syncTimer()
{
    const bool wanted = m_period && isVisible();
    if (wanted && !m_timer) {
        m_clock.start();
        m_timer = startTimer(frameIntervalMs);
    } else if (!wanted && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

} // namespace olvane::ui
