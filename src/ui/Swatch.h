#pragma once

#include "ui/Zel.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

namespace olvane::ui {

// A filled square or circle in a token colour: a legend key or a status dot. A blinking swatch
// swings its opacity between 1 and 0.35 once per period. It repaints only itself, and only a few
// times a second (a handful of steps a swing read as a fade on a dot this small), so an open,
// idle window stays cheap; hidden, it does not repaint at all.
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
    std::optional<double> blinkPeriod() const { return m_period; }

    // Opacity a time after the blink started, easing in and out on each swing.
    static qreal opacityAt(double seconds, double period);
    static constexpr int frameIntervalMs = 800;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    void syncTimer();
    ZelToken m_colour;
    Shape m_shape;
    std::optional<double> m_period;
    QElapsedTimer m_clock;
    int m_timer = 0;
};

} // namespace olvane::ui
