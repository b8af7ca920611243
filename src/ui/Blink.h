#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class QWidget;

namespace olvane::ui {

class OnScreenTimer;

// The brand's blink: an opacity that swings from 1 to 0.35 and back, easing in and out, one swing
// per duration, from full each time its widget comes on screen. Its frames fall where the eased
// opacity has moved by an even step rather than at even times: 13 a swing whatever the duration,
// close together mid-swing and far apart near the ends, where the curve moves slowly, so the fade
// looks continuous for the fewest wake-ups. Frame times count from the blink's start, so late
// wake-ups do not add up; a late frame skips to the one due, but never past a swing's end. No
// frames while the widget is off screen (see OnScreenTimer).
class Blink : public QObject
{
    Q_OBJECT
public:
    static constexpr qreal faintOpacity = 0.35;
    // The most the opacity moves from one frame to the next.
    static constexpr qreal largestStep = 0.05;

    // Still at full until a duration is set. A child of widget.
    explicit Blink(QWidget *widget);

    // Seconds per swing; nullopt holds it still at full. A new duration starts from full.
    void setDuration(std::optional<double> seconds);
    std::optional<double> duration() const { return m_duration; }
    // The opacity of the frame shown now.
    qreal opacity() const;

    // The opacity that long after a blink of that duration started, on the continuous curve.
    static qreal opacityAt(double seconds, double duration);
    // Frames from one end of a swing to the other.
    static int framesPerSwing();
    // The frames since the blink started at full (frame 0): the opacity each shows, and when it is
    // due, in seconds from the start.
    static qreal frameOpacity(qint64 frame);
    static double frameSeconds(qint64 frame, double duration);

Q_SIGNALS:
    // The opacity moved on.
    void frame();

private:
    void restart();
    void advance();
    void planNextFrame(double now);

    OnScreenTimer *m_timer;
    std::optional<double> m_duration;
    QElapsedTimer m_clock;
    qint64 m_frame = 0;
};

} // namespace olvane::ui
