#pragma once

#include <QtGlobal>

class QWidget;

namespace olvane::ui {

class OnScreenTimer;

// What turns a spinner painted in a widget (the kit's spinner, a button's leading spinner): one
// spoke on every frame, the widget repainted, while it turns and the widget is on screen.
class SpinnerTurn
{
    Q_DISABLE_COPY_MOVE(SpinnerTurn)

public:
    static constexpr int frameMs = 80;

    explicit SpinnerTurn(QWidget *widget, bool turning = false);

    void setTurning(bool turning);
    // Where ZelSpinner::paintFrame draws the leading spoke.
    qreal phase() const { return m_phase; }

private:
    OnScreenTimer *m_timer; // a child of the widget
    qreal m_phase = 0;
};

} // namespace olvane::ui
