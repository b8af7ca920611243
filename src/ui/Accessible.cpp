/*
 * Gives each widget that implements ZelAccessible a Qt accessibility interface built from its
 * accessibleInfo(). installAccessibility() installs the factory once, and the factory recognises
 * those widgets by dynamic_cast. KitAccessible re-reads the info on each query to answer role,
 * text, state, range values and actions. It forwards presses and value changes back to the
 * control. The notify functions send change events only while an assistive client is active.
 */
#include "ui/Accessible.h"

#include <QAccessibleValueChangeEvent>
#include <QAccessibleWidget>
#include <QWidget>

namespace olvane::ui {

namespace {

// Serves both the widget interface and the value interface; the value side is exposed only while
// the control reports a range.
class KitAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit KitAccessible(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        const ZelAccessible *c = control();
        return c ? c->accessibleInfo().role : QAccessible::NoRole;
    }

    QString text(QAccessible::Text t) const override
    {
        const ZelAccessible *c = control();
        if (!c)
            return {};
        const ZelAccessibleInfo info = c->accessibleInfo();
        switch (t) {
        case QAccessible::Name:
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (!info.label.isEmpty())
                return info.label;
            return widget()->toolTip();
        case QAccessible::Value:
            // A value text wins over the number. With neither a value text nor a range, the empty
            // text is returned. A range value of 0.5 with no text gives "0.5".
            if (!info.value.isEmpty() || !info.range)
                return info.value;
            return QString::number(info.range->value);
        case QAccessible::Description:
            if (!widget()->accessibleDescription().isEmpty())
                return widget()->accessibleDescription();
            // The tooltip describes the control unless it already names it.
            return text(QAccessible::Name) == widget()->toolTip() ? QString() : widget()->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const ZelAccessible *c = control();
        if (!c)
            return s;
        const ZelAccessibleInfo info = c->accessibleInfo();
        // The checkable and expandable flags are set only for controls that report these
        // optionals; other widgets keep the base state.
        if (info.checked) {
            s.checkable = true;
            s.checked = *info.checked;
        }
        if (info.expanded) {
            s.expandable = true;
            s.expanded = *info.expanded;
            s.collapsed = !*info.expanded;
        }
        // Pressed and busy are always overwritten from the info, so the control alone decides
        // them.
        s.pressed = info.pressed;
        s.busy = info.busy;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface) {
            const ZelAccessible *c = control();
            return c && c->accessibleInfo().range ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return range().value; }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }
    void setCurrentValue(const QVariant &value) override
    {
        // Requests are ignored while the widget is disabled.
        if (ZelAccessible *c = control(); c && widget()->isEnabled())
            c->setAccessibleValue(value.toDouble());
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (const ZelAccessible *c = control()) {
            const ZelAccessibleInfo info = c->accessibleInfo();
            if (info.pressable)
                names << (info.checked ? toggleAction() : pressAction());
            if (info.range)
                names << increaseAction() << decreaseAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        ZelAccessible *c = control();
        // Disabled widgets and widgets that are not kit controls fall back to the base widget's
        // actions.
        if (!c || !widget()->isEnabled())
            return QAccessibleWidget::doAction(name);
        const ZelAccessibleInfo info = c->accessibleInfo();
        if (info.pressable && (name == pressAction() || name == toggleAction()))
            c->accessiblePress();
        else if (info.range && (name == increaseAction() || name == decreaseAction()))
            c->setAccessibleValue(info.range->value + (name == increaseAction() ? info.range->step : -info.range->step));
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ZelAccessible *control() const { return dynamic_cast<ZelAccessible *>(widget()); }
    ZelAccessibleInfo::Range range() const
    {
        const ZelAccessible *c = control();
        // With no control or no range, every value reads as zero.
        return c ? c->accessibleInfo().range.value_or(ZelAccessibleInfo::Range{}) : ZelAccessibleInfo::Range{};
    }
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Returning null leaves the object to other factories or to Qt's built-in interfaces.
    if (widget && dynamic_cast<ZelAccessible *>(widget))
        return new KitAccessible(widget);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // The static initialiser runs only once, so repeated calls install the factory a single time.
    static const bool installed = (QAccessible::installFactory(kitFactory), true);
    Q_UNUSED(installed);
}

// Without a listening screen reader, Qt would still build an interface for every change.
void notifyAccessibleState(QWidget *control, QAccessible::State changed)
{
    if (!QAccessible::isActive())
        return;
    // changed marks which flags changed, not their new values; a client reads those through
    // state().
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void notifyAccessibleValue(QWidget *control, const QVariant &value)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace olvane::ui
