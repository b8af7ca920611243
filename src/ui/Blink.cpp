#include "ui/Blink.h"

#include "ui/Motion.h"
#include "ui/OnScreenTimer.h"

#include <QWidget>

#include <cmath>

namespace olvane::ui {

Blink::Blink(QWidget *widget)
    : QObject(widget)
    , m_timer(new OnScreenTimer(widget, frameIntervalMs(1.0)))
{
    m_clock.start();
    connect(m_timer, &OnScreenTimer::timeout, this, &Blink::frame);
    // Each appearance starts from full, as the first did.
    connect(m_timer, &OnScreenTimer::resumed, this, &Blink::restart);
}

void Blink::setDuration(std::optional<double> seconds)
{
    if (seconds == m_duration)
        return;
    m_duration = seconds;
    if (seconds)
        m_timer->setInterval(frameIntervalMs(*seconds));
    m_timer->setRunning(seconds.has_value());
    restart();
}

void Blink::restart()
{
    m_clock.restart();
    Q_EMIT frame();
}

qreal Blink::opacity() const
{
    return m_duration ? opacityAt(double(m_clock.elapsed()) / 1000.0, *m_duration) : 1.0;
}

qreal Blink::opacityAt(double seconds, double duration)
{
    static const QEasingCurve curve = Motion::easeInOut();
    // Even swings fade out, odd ones back in.
    const double phase = std::fmod(seconds / duration, 2.0);
    const double towardsFaint = phase < 1.0 ? phase : 2.0 - phase;
    return 1.0 - (1.0 - faintOpacity) * curve.valueForProgress(towardsFaint);
}

int Blink::frameIntervalMs(double duration)
{
    // A whole number of frames a swing puts a frame on each end of every swing.
    const long frames = std::max(1L, std::lround(duration * framesPerSecond));
    return std::max(1, int(std::lround(duration * 1000 / double(frames))));
}

} // namespace olvane::ui
