#include "ui/SpinnerTurn.h"

#include "ui/OnScreenTimer.h"

#include <QWidget>

#include <cmath>

namespace olvane::ui {

SpinnerTurn::SpinnerTurn(QWidget *widget, bool turning)
    : m_timer(new OnScreenTimer(widget, frameMs))
{
    // The turn lives as long as the widget that holds it, and so does the timer.
    QObject::connect(m_timer, &OnScreenTimer::timeout, widget, [this, widget] {
        m_phase = std::fmod(m_phase + 1.0 / 8, 1.0);
        widget->update();
    });
    m_timer->setRunning(turning);
}

void SpinnerTurn::setTurning(bool turning)
{
    m_timer->setRunning(turning);
}

} // namespace olvane::ui
