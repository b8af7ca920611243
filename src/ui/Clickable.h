#pragma once

#include "ui/Accessible.h"
#include "ui/Binding.h"
#include "ui/Motion.h"

#include <QWidget>

namespace olvane::ui {

// A painted control that tracks hovering and takes a single click (press and release inside).
// It tells accessibility it is a button unless a subclass says more; keyboard use is opt-in.
class ZelClickable : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    bool isHovered() const { return m_hover.target(); }

    ZelAccessibleInfo accessibleInfo() const override;
    void accessiblePress() override { activate(); }

protected:
    // hoverMs 0 makes hover changes show at once; withPointer adds the pointing-hand sensor.
    ZelClickable(QWidget *parent, int hoverMs, bool withPointer = true);
    virtual void activate() = 0;
    const Transition &hover() const { return m_hover; }
    // Makes the control a Tab stop with the focus ring that Space activates; Return and Enter
    // too where the control opens something, as a link or a list row does.
    enum class ReturnKey { ignored, activates };
    void enableKeyboard(ReturnKey returnKey = ReturnKey::ignored);

    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    Transition m_hover;
    bool m_pressInside = false;
    bool m_keyboard = false;
    bool m_returnActivates = false;
    bool m_spaceDown = false;
};

// A control bound to a Boolean that a click or Space flips (the toggle, the check box). Its look
// follows the value through a transition; accessibility sees a check box.
class ZelBoolControl : public ZelClickable
{
    Q_OBJECT
public:
    bool isOn() const { return m_isOn.get(); }
    ZelAccessibleInfo accessibleInfo() const override;

protected:
    ZelBoolControl(Binding<bool> isOn, int onMs, QWidget *parent);
    // The on/off transition the control paints with.
    const Transition &on() const { return m_on; }
    void activate() override;

private:
    void sync();
    Binding<bool> m_isOn;
    Transition m_on;
};

} // namespace olvane::ui
