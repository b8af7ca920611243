#pragma once

#include "ui/Zel.h"

#include <QWidget>

#include <optional>

namespace olvane::ui {

class Blink;

// A filled square or circle in a token colour: a legend key or a status dot. A blinking swatch
// fades with the brand's blink (ui::Blink), repainting only itself and nothing while off screen.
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
    ZelToken m_colour;
    Shape m_shape;
    Blink *m_blink = nullptr; // made when it first blinks
};

} // namespace olvane::ui
