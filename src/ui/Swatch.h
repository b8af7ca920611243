#pragma once

#include "ui/Zel.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace olvane::ui {

class Backdrop;
class Blink;

// A filled square or circle in a token colour: a legend key or a status dot. A blinking swatch
// fades with the brand's blink (ui::Blink), with no frames while off screen, and a frame costs what
// its few pixels cost: it paints opaquely over a copy of what lies under it (ui::Backdrop), so no
// ancestor repaints with it, and blends a face drawn once per colour rather than drawing the shape.
class Swatch : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { square, circle };

    Swatch(qreal side, const ZelToken &colour, Shape shape = Shape::square, QWidget *parent = nullptr);

    void setColour(const ZelToken &colour);
    ZelToken colour() const { return m_colour; }
    // Seconds per swing; nullopt holds the swatch still.
    void setBlinking(std::optional<double> period);
    std::optional<double> blinkPeriod() const;
    // The opacity it paints with now.
    qreal opacity() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintShape(QPainter &painter, const QColor &colour) const;
    const QImage &face();

    ZelToken m_colour;
    Shape m_shape;
    Blink *m_blink = nullptr;       // made when it first blinks
    Backdrop *m_backdrop = nullptr; // with the blink
    QImage m_face;                  // the shape at full opacity, while blinking
    QColor m_faceColour;
};

} // namespace olvane::ui
