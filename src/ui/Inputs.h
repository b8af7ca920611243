#pragma once

#include "ui/Binding.h"
#include "ui/Clickable.h"
#include "ui/Motion.h"
#include "ui/Zel.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

template<typename T>
struct ClosedRange {
    T lower{};
    T upper{};
};

// Value for a pointer at px in a slider w wide: the whole width maps onto the range, clamped.
double sliderValueAt(double px, double w, const ClosedRange<double> &range);
// Leading edge of the knob for a value: the fraction of (w - 10), not clamped; 0 for an empty range.
double sliderKnobX(double value, double w, const ClosedRange<double> &range);

// The value a slider key moves to: arrows by a twentieth of the range, Page Up/Down by a fifth, Home and
// End to the bounds; the start is clamped into the range first. nullopt for a key the slider does not use.
std::optional<double> sliderValueForKey(int key, double value, const ClosedRange<double> &range);

// A flat slider `width` x 16 pt; a press or drag anywhere sets the value under the pointer.
// A Tab stop with the focus ring; the arrow keys, Page Up/Down, Home and End move it.
class ZELSlider : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    ZELSlider(Binding<double> value, ClosedRange<double> range, qreal width, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    ZelAccessibleInfo accessibleInfo() const override;
    void setAccessibleValue(double value) override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void write(double value);
    void setFromPointer(qreal px);
    Binding<double> m_value;
    ClosedRange<double> m_range;
    qreal m_width;
};

// Two icon buttons, minus and plus, each clamping towards its own side of the range. Like the icon
// button it takes no keyboard focus; accessibility sees a spin box with the value and its range.
class ZELStepper : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    ZELStepper(Binding<int> value, ClosedRange<int> range, int step, QWidget *parent = nullptr);

    static int decremented(int value, const ClosedRange<int> &range, int step);
    static int incremented(int value, const ClosedRange<int> &range, int step);

    ZelAccessibleInfo accessibleInfo() const override;
    void setAccessibleValue(double value) override;

private:
    Binding<int> m_value;
    ClosedRange<int> m_range;
    int m_step;
};

// A 14 x 14 pt check box bound to a Boolean; a Tab stop with the focus ring that Space flips.
class ZELCheck : public ZelBoolControl
{
    Q_OBJECT
public:
    explicit ZELCheck(Binding<bool> isOn, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *) override;
};

// The untyped part of the segmented control: one cell per option, side by side without gaps.
// The whole control is one Tab stop with the focus ring; the arrow keys, Home and End move the selection.
class SegmentedBase : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    virtual int optionCount() const = 0;
    virtual QString labelAt(int index) const = 0;
    virtual bool isSelected(int index) const = 0;
    // Index of the selected option, -1 when the selection is not among the options.
    int selectedIndex() const;
    // Writes the option through the binding, as a click on its cell does.
    void select(int index);

    ZelAccessibleInfo accessibleInfo() const override;

protected:
    explicit SegmentedBase(QWidget *parent);
    virtual void choose(int index) = 0;
    void build(Notifier *notifier);
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void refreshCells();
    bool m_watching = false;
};

template<typename T>
class ZELSegmented : public SegmentedBase
{
public:
    ZELSegmented(QList<T> options, Binding<T> selection, std::function<QString(const T &)> display, QWidget *parent = nullptr)
        : SegmentedBase(parent)
        , m_options(std::move(options))
        , m_selection(std::move(selection))
        , m_display(std::move(display))
    {
        build(m_selection.notifier());
    }

    int optionCount() const override { return int(m_options.size()); }
    QString labelAt(int index) const override { return m_display(m_options.at(index)); }
    bool isSelected(int index) const override { return m_options.at(index) == m_selection.get(); }

protected:
    void choose(int index) override { m_selection.set(m_options.at(index)); }

private:
    QList<T> m_options;
    Binding<T> m_selection;
    std::function<QString(const T &)> m_display;
};

} // namespace olvane::ui
