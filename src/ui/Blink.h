#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class QWidget;

namespace olvane::ui {

class OnScreenTimer;

// The brand's blink: an opacity that swings from 1 to 0.35 and back, easing in and out, one swing
// per duration, from full each time its widget comes on screen. It asks for about 4 frames a
// second, a whole number of them a swing, and none while the widget is off screen. A frame costs
// about 0.5 ms of a core on X11 even when it repaints only the dot's pixels (see Swatch): two
// wake-ups of the event loop (the timer's and the X server's answer to the shared-memory flush, each
// about 0.1 ms) and the flush itself. About 15 a second would look continuous but cost 0.8 % of a
// core on an open overview, whose budget is 0.3 %.
class Blink : public QObject
{
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 4;
    static constexpr qreal faintOpacity = 0.35;

    // Still at full until a duration is set. A child of widget.
    explicit Blink(QWidget *widget);

    // Seconds per swing; nullopt holds it still at full. A new duration starts from full.
    void setDuration(std::optional<double> seconds);
    std::optional<double> duration() const { return m_duration; }
    // The opacity now.
    qreal opacity() const;
    // The opacity that long after a blink of that duration started.
    static qreal opacityAt(double seconds, double duration);
    static int frameIntervalMs(double duration);

Q_SIGNALS:
    // The opacity moved on.
    void frame();

private:
    void restart();

    OnScreenTimer *m_timer;
    std::optional<double> m_duration;
    QElapsedTimer m_clock;
};

} // namespace olvane::ui
