#include "ui/Blink.h"

#include "ui/Motion.h"
#include "ui/OnScreenTimer.h"

#include <QWidget>

#include <cmath>
#include <vector>

namespace olvane::ui {

namespace {

const QEasingCurve &curve()
{
    static const QEasingCurve easing = Motion::easeInOut();
    return easing;
}

// The progress through a swing at which the eased curve reaches value; the curve rises steadily
// from 0 to 1, so halving the interval finds it.
double progressAt(double value)
{
    if (value <= 0)
        return 0;
    if (value >= 1)
        return 1;
    double low = 0;
    double high = 1;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (curve().valueForProgress(middle) < value ? low : high) = middle;
    }
    return (low + high) / 2;
}

// Swing steps from full a frame is, in a cycle of two swings: up to framesPerSwing towards faint,
// then back.
qint64 stepsFromFull(qint64 frame)
{
    const qint64 perSwing = Blink::framesPerSwing();
    const qint64 inCycle = frame % (2 * perSwing);
    return inCycle <= perSwing ? inCycle : 2 * perSwing - inCycle;
}

} // namespace

Blink::Blink(QWidget *widget)
    : QObject(widget)
    , m_timer(new OnScreenTimer(widget, 0))
{
    m_timer->setSingleShot(true);
    m_clock.start();
    connect(m_timer, &OnScreenTimer::timeout, this, &Blink::advance);
    // Each appearance starts from full, as the first did.
    connect(m_timer, &OnScreenTimer::resumed, this, &Blink::restart);
}

void Blink::setDuration(std::optional<double> seconds)
{
    if (seconds == m_duration)
        return;
    m_duration = seconds;
    m_timer->setRunning(seconds.has_value());
    restart();
}

void Blink::restart()
{
    m_clock.restart();
    m_frame = 0;
    Q_EMIT frame();
    if (m_duration)
        planNextFrame(0);
}

void Blink::advance()
{
    if (!m_duration)
        return;
    const double now = double(m_clock.nsecsElapsed()) / 1e9;
    // Every swing shows its end, however late the frames before it came.
    const qint64 perSwing = framesPerSwing();
    const qint64 nextEnd = (m_frame / perSwing + 1) * perSwing;
    qint64 next = m_frame + 1;
    while (next < nextEnd && frameSeconds(next + 1, *m_duration) <= now)
        ++next;
    m_frame = next;
    Q_EMIT frame();
    planNextFrame(now);
}

void Blink::planNextFrame(double now)
{
    const double wait = frameSeconds(m_frame + 1, *m_duration) - now;
    m_timer->tickIn(int(std::ceil(wait * 1000)));
}

qreal Blink::opacity() const
{
    return m_duration ? frameOpacity(m_frame) : 1.0;
}

qreal Blink::opacityAt(double seconds, double duration)
{
    // Even swings fade out, odd ones back in.
    const double phase = std::fmod(seconds / duration, 2.0);
    const double towardsFaint = phase < 1.0 ? phase : 2.0 - phase;
    return std::lerp(1.0, faintOpacity, curve().valueForProgress(towardsFaint));
}

int Blink::framesPerSwing()
{
    // The depth over the step, the last bit of rounding aside.
    static const int frames = int(std::ceil((1.0 - faintOpacity) / largestStep - 1e-9));
    return frames;
}

qreal Blink::frameOpacity(qint64 frame)
{
    // lerp gives both ends exactly.
    return std::lerp(1.0, faintOpacity, double(stepsFromFull(frame)) / framesPerSwing());
}

double Blink::frameSeconds(qint64 frame, double duration)
{
    // Where in its swing each step of the first swing falls; the way back retraces it.
    static const std::vector<double> progress = [] {
        std::vector<double> steps;
        for (int step = 0; step <= framesPerSwing(); ++step)
            steps.push_back(progressAt(double(step) / framesPerSwing()));
        return steps;
    }();
    const qint64 perSwing = framesPerSwing();
    const qint64 swing = frame / perSwing;
    const qint64 inSwing = frame % perSwing;
    // Even swings go towards faint, odd ones back.
    const double through = swing % 2 == 0 ? progress[size_t(inSwing)] : 1.0 - progress[size_t(perSwing - inSwing)];
    return (double(swing) + through) * duration;
}

} // namespace olvane::ui
