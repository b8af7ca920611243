/*
 * Provides the easing curves, spring timings and colour blending used for animation, and drives a
 * 0-to-1 progress value that a widget paints from. Springs are solved in closed form. spring()
 * stores each distinct response and damping pair in one of eight fixed slots, so QEasingCurve can
 * call it through a plain function pointer. Transition animates its progress toward 0 or 1 and
 * repaints the widget at every step.
 */
#include "ui/Motion.h"

#include <QWidget>

#include <array>
#include <cmath>

namespace olvane::ui {

namespace Motion {

QEasingCurve easeOut()
{
    return QEasingCurve(QEasingCurve::OutCubic);
}

QEasingCurve easeInOut()
{
    return QEasingCurve(QEasingCurve::InOutCubic);
}

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve entrance()
{
    return cubic(0.22, 1, 0.36, 1);
}

// Position at t seconds of a spring released at 0 and heading for 1. A damping of 1 or more takes
// the critically damped form e^(-ωt)(1+ωt). Below 1, a decaying cosine and sine run at the damped
// frequency ω·sqrt(1−ζ²).
qreal springValue(qreal response, qreal dampingFraction, qreal t)
{
    const qreal omega = 2 * M_PI / response;
    const qreal zeta = dampingFraction;
    if (zeta >= 1.0) {
        const qreal e = std::exp(-omega * t);
        return 1 - e * (1 + omega * t);
    }
    const qreal omegaD = omega * std::sqrt(1 - zeta * zeta);
    const qreal e = std::exp(-zeta * omega * t);
    return 1 - e * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

namespace {

// QEasingCurve takes a plain function pointer, so each spring in use gets a slot of its own.
struct SpringSlot {
    qreal response = 0;
    qreal damping = 0;
    qreal duration = 0;
};
constexpr int slotCount = 8;
std::array<SpringSlot, slotCount> springSlots;

template<int N>
qreal springSlot(qreal progress)
{
    const SpringSlot &s = springSlots[N];
    // The curve ends at exactly 1, because at its duration the spring is only within a thousandth
    // of the end.
    if (progress >= 1.0)
        return 1.0;
    return springValue(s.response, s.damping, progress * s.duration);
}

using SlotFunction = qreal (*)(qreal);
constexpr std::array<SlotFunction, slotCount> slotFunctions = {springSlot<0>, springSlot<1>, springSlot<2>, springSlot<3>,
                                                                 springSlot<4>, springSlot<5>, springSlot<6>, springSlot<7>};

} // namespace

Spring spring(qreal response, qreal dampingFraction)
{
    // Settled when the remaining swing is below a thousandth.
    const qreal omega = 2 * M_PI / response;
    // Example: response 0.5 with damping 1 gives ω ≈ 12.57 and a duration of ln 1000 / 12.57 ≈
    // 0.55 s, which is 550 ms.
    const qreal decay = qMax(qreal(0.05), qMin(dampingFraction, qreal(1.0))) * omega;
    const qreal duration = std::log(1000.0) / decay;
    int index = -1;
    for (int i = 0; i < slotCount; ++i) {
        // A slot is reused when it is empty (duration 0) or already holds the same pair. Slots are
        // never freed.
        if (springSlots[i].duration == 0 || (springSlots[i].response == response && springSlots[i].damping == dampingFraction)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return {easeOut(), int(duration * 1000)};
    springSlots[index] = {response, dampingFraction, duration};
    QEasingCurve curve;
    curve.setCustomType(slotFunctions[index]);
    return {curve, int(std::lround(duration * 1000))};
}

QColor blend(const QColor &from, const QColor &to, qreal p)
{
    if (p <= 0)
        return from;
    if (p >= 1)
        return to;
    // Blend premultiplied so a fade from clear does not pass through black.
    const qreal fa = from.alphaF(), ta = to.alphaF();
    const qreal a = fa + (ta - fa) * p;
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    // Example: blending from clear to opaque red at p = 0.5 gives a = 0.5 and red = (0 +
    // 1·0.5)/0.5 = 1. The result is red at half alpha, not dark red.
    auto channel = [&](qreal f, qreal t) { return qBound(0.0, (f * fa + (t * ta - f * fa) * p) / a, 1.0); };
    QColor c;
    c.setRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
              float(channel(from.blueF(), to.blueF())), float(a));
    return c;
}

} // namespace Motion

Transition::Transition(QWidget *target, int durationMs, QEasingCurve curve)
    : QObject(target)
    , m_widget(target)
    , m_durationMs(durationMs)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        m_widget->update();
    });
}

void Transition::setTarget(bool on, bool animated)
{
    setTargetWithin(on, animated ? m_durationMs : 0);
}

void Transition::setTargetWithin(bool on, int durationMs)
{
    // Asking for the current target while idle does nothing. While running, the animation restarts
    // toward the new target.
    if (on == m_target && m_animation.state() != QAbstractAnimation::Running)
        return;
    m_target = on;
    m_animation.stop();
    m_animation.setDuration(durationMs);
    const qreal end = on ? 1.0 : 0.0;
    // At zero duration, or on a hidden widget, progress jumps straight to the end.
    if (durationMs == 0 || !m_widget->isVisible()) {
        m_progress = end;
        m_widget->update();
        return;
    }
    // Starting from the current progress lets a reversal halfway through continue from where the
    // picture is.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(end);
    m_animation.start();
}

} // namespace olvane::ui
