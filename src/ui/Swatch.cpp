#include "ui/Swatch.h"

#include "ui/Blink.h"

#include <QPainter>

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
    if (!m_blink) {
        if (!period)
            return;
        m_blink = new Blink(this);
        connect(m_blink, &Blink::frame, this, qOverload<>(&QWidget::update));
    }
    m_blink->setDuration(period);
}

std::optional<double> Swatch::blinkPeriod() const
{
    return m_blink ? m_blink->duration() : std::nullopt;
}

qreal Swatch::opacity() const
{
    return m_blink ? m_blink->opacity() : 1.0;
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_shape == Shape::circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.resolve(this, opacity()));
    if (m_shape == Shape::circle)
        painter.drawEllipse(QRectF(rect()));
    else
        painter.drawRect(rect());
}

} // namespace olvane::ui
