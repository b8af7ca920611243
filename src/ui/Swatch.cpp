/*
 * A square or circle that paints its colour still, or at the opacity a lazily made Blink gives it.
 * The Blink's frame signal refreshes the Backdrop while a period is set and repaints at once.
 * paintEvent lays down the backdrop and then the shape or a cached full-opacity face image.
 */
#include "ui/Swatch.h"

#include "ui/Backdrop.h"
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
    // An equal colour schedules no repaint.
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void Swatch::setBlinking(std::optional<double> period)
{
    if (!m_blink) {
        // Stopping a swatch that never blinked makes nothing.
        if (!period)
            return;
        m_blink = new Blink(this);
        m_backdrop = new Backdrop(this);
        connect(m_blink, &Blink::frame, this, [this] {
            if (m_blink->duration())
                m_backdrop->refresh();
            // Painted at once rather than on a later turn of the event loop: one wake-up a frame.
            repaint();
        });
    }
    // A later nullopt stops the blink but keeps the Blink and Backdrop, which go on painting under
    // it.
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
    // A swatch that blinked keeps its backdrop while it holds still, until something under it changes.
    if (m_backdrop)
        m_backdrop->paint(painter);
    // A still swatch draws its shape directly, at full colour.
    if (!blinkPeriod()) {
        paintShape(painter, m_colour.resolve(this));
        return;
    }
    painter.setOpacity(opacity());
    painter.drawImage(QPoint(), face());
}

void Swatch::paintShape(QPainter &painter, const QColor &colour) const
{
    // Only circles are antialiased; a square of whole pixels has no edge to smooth.
    painter.setRenderHint(QPainter::Antialiasing, m_shape == Shape::circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (m_shape == Shape::circle)
        painter.drawEllipse(QRectF(rect()));
    else
        painter.drawRect(rect());
}

const QImage &Swatch::face()
{
    const QColor colour = m_colour.resolve(this);
    const qreal ratio = devicePixelRatioF();
    // Redrawn when colour, pixel ratio or size change: a 10 px side at ratio 2 needs a 20 by 20
    // image.
    if (m_face.isNull() || colour != m_faceColour || m_face.devicePixelRatio() != ratio || m_face.size() != size() * ratio) {
        m_face = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter painter(&m_face);
        paintShape(painter, colour);
        m_faceColour = colour;
    }
    return m_face;
}

} // namespace olvane::ui
