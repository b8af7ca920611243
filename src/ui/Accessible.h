#pragma once

#include <QAccessible>
#include <QString>

#include <optional>

class QWidget;

namespace olvane::ui {

// What a kit control tells assistive technology about itself, read afresh on every query.
struct ZelAccessibleInfo {
    struct Range {
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 0;
    };

    QAccessible::Role role = QAccessible::Client;
    // The control's own visible text. A name the page set (accessibleName) wins; without either the tooltip names it.
    QString label;
    // The current value as text (a select's option, a segmented control's choice); a range gives its number.
    QString value;
    std::optional<bool> checked;
    std::optional<bool> expanded;
    std::optional<Range> range;
    bool pressed = false;
    bool busy = false;
    // Whether the control has a press (or toggle) action a screen reader can run.
    bool pressable = false;
};

// Implemented by the kit's painted controls; the kit's accessibility factory serves every widget that has it.
class ZelAccessible
{
public:
    virtual ZelAccessibleInfo accessibleInfo() const = 0;
    // Runs the control's press or toggle, as a click does.
    virtual void accessiblePress() { }
    // Sets a ranged control's value (clamped by the control).
    virtual void setAccessibleValue(double) { }

protected:
    ~ZelAccessible() = default;
};

// Installs the factory that gives kit controls their accessible interfaces; initResources() calls it.
void installAccessibility();

// Tell assistive technology that a control's state (checked, expanded, busy) or value changed.
void notifyAccessibleState(QWidget *control, QAccessible::State changed);
void notifyAccessibleValue(QWidget *control, const QVariant &value);

} // namespace olvane::ui
