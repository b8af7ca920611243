#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace olvane::ui {

namespace Motion {

// Durations in milliseconds of the kit's feedback animations.
inline constexpr int hoverMs = 120;
inline constexpr int toggleMs = 160;
inline constexpr int checkMs = 100;
inline constexpr int dismissMs = 160;
// A select closing once a row is chosen: a little quicker than the click that opened it.
inline constexpr int rowChosenMs = 100;

QEasingCurve easeOut();
QEasingCurve easeInOut();
// Cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2);
// The entrance curve of the blur-in effects.
QEasingCurve entrance();

// A damped spring as an easing curve, with the duration after which it has settled.
struct Spring {
    QEasingCurve curve;
    int durationMs = 0;
};
Spring spring(qreal response, qreal dampingFraction);
// Position of a unit spring step after t seconds (0 at rest, 1 settled).
qreal springValue(qreal response, qreal dampingFraction, qreal t);

QColor blend(const QColor &from, const QColor &to, qreal progress);

} // namespace Motion

// Animates a progress between 0 and 1 towards a target and repaints its widget on every step.
class Transition : public QObject
{
    Q_OBJECT
public:
    Transition(QWidget *target, int durationMs, QEasingCurve curve = Motion::easeOut());

    // Moves to the target animated, or at once when durationMs is 0 or animated is false.
    void setTarget(bool on, bool animated = true);
    // The same over its own duration, for a move that is quicker or slower than the usual one.
    void setTargetWithin(bool on, int durationMs);
    bool target() const { return m_target; }
    qreal progress() const { return m_progress; }
    // Colour between off and on at the current progress.
    QColor mix(const QColor &off, const QColor &on) const { return Motion::blend(off, on, m_progress); }

private:
    QWidget *m_widget;
    int m_durationMs;
    QVariantAnimation m_animation;
    bool m_target = false;
    qreal m_progress = 0.0;
};

} // namespace olvane::ui
