/*
 * ZelClickable turns hover, left clicks and, once enabled, Space or Return into one activate()
 * call that subclasses define. ZelBoolControl implements activate() by flipping its Boolean
 * binding, and keeps its on/off transition and accessibility state following that value through
 * sync().
 */
#include "ui/Clickable.h"

#include "ui/FocusRing.h"
#include "ui/Pointer.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace olvane::ui {

ZelClickable::ZelClickable(QWidget *parent, int hoverMs, bool withPointer)
    : QWidget(parent)
    , m_hover(this, hoverMs)
{
    setAttribute(Qt::WA_Hover);
    if (withPointer)
        zelPointer(this);
}

ZelAccessibleInfo ZelClickable::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::Button;
    info.pressable = true;
    return info;
}

void ZelClickable::enableKeyboard(ReturnKey returnKey)
{
    m_keyboard = true;
    m_returnActivates = returnKey == ReturnKey::activates;
    setFocusPolicy(Qt::TabFocus);
    zelFocusRing(this);
}

void ZelClickable::enterEvent(QEnterEvent *)
{
    m_hover.setTarget(true);
}

void ZelClickable::leaveEvent(QEvent *)
{
    m_hover.setTarget(false);
}

void ZelClickable::mousePressEvent(QMouseEvent *event)
{
    m_pressInside = event->button() == Qt::LeftButton;
}

void ZelClickable::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged out and released outside the rect is not a click.
    const bool click = m_pressInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressInside = false;
    if (click)
        activate();
}

// Space acts on release, as a platform button does, and once however long it is held.
void ZelClickable::keyPressEvent(QKeyEvent *event)
{
    if (m_keyboard && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            m_spaceDown = true;
        return;
    }
    if (m_keyboard && m_returnActivates && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZelClickable::keyReleaseEvent(QKeyEvent *event)
{
    if (m_keyboard && event->key() == Qt::Key_Space) {
        // Only a release matching an armed, non-repeated press activates; focusOutEvent disarms,
        // so Space released after focus moved does nothing.
        if (!event->isAutoRepeat() && m_spaceDown) {
            m_spaceDown = false;
            activate();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void ZelClickable::focusOutEvent(QFocusEvent *event)
{
    m_spaceDown = false;
    QWidget::focusOutEvent(event);
}

ZelBoolControl::ZelBoolControl(Binding<bool> isOn, int onMs, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_isOn(std::move(isOn))
    , m_on(this, onMs)
{
    enableKeyboard();
    m_on.setTarget(m_isOn.get(), false);
    // With a notifier, sync also follows changes made elsewhere; without one, activate() calls
    // sync itself.
    if (auto *n = m_isOn.notifier())
        connect(n, &Notifier::changed, this, &ZelBoolControl::sync);
}

ZelAccessibleInfo ZelBoolControl::accessibleInfo() const
{
    ZelAccessibleInfo info = ZelClickable::accessibleInfo();
    info.role = QAccessible::CheckBox;
    info.checked = isOn();
    return info;
}

void ZelBoolControl::activate()
{
    m_isOn.set(!m_isOn.get());
    if (!m_isOn.notifier())
        sync();
}

void ZelBoolControl::sync()
{
    const bool on = m_isOn.get();
    // An unchanged target means nothing to animate or announce, which keeps one change from being
    // reported twice.
    if (on == m_on.target())
        return;
    m_on.setTarget(on);
    QAccessible::State state;
    // In a state change, true marks the checked flag as the one that changed; readers take the new
    // value from accessibleInfo().
    state.checked = true;
    notifyAccessibleState(this, state);
}

} // namespace olvane::ui
