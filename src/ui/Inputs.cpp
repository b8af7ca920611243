/*
 * Implements value controls that read and write a Binding: a slider, an integer stepper, a check
 * box and a segmented picker built from a subclass's options. Free functions map pointer
 * positions, knob positions and key presses to values without needing a widget. When a binding has
 * a notifier, its changed signal drives repaints and accessible value announcements; without one,
 * the widget makes these after its own writes.
 */
#include "ui/Inputs.h"

#include "ui/Buttons.h"
#include "ui/FocusRing.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace olvane::ui {

// Clamps the fraction px/w to 0–1, with a NaN or a zero width landing on 0, then maps it into the
// range. Example: with w 200 and range 0–10, px 50 gives 2.5, px −5 gives 0 and px 300 gives 10.
double sliderValueAt(double px, double w, const ClosedRange<double> &range)
{
    double f = w > 0 ? px / w : 0.0;
    if (f > 1)
        f = 1;
    if (!(f >= 0))
        f = 0;
    return range.lower + f * (range.upper - range.lower);
}

// Returns the knob's left edge, scaled over w − 10 so the 10-pixel knob stays inside. Example:
// range 0–10, w 200 and value 5 give 95; an empty range gives 0, and values outside the range are
// not clamped.
double sliderKnobX(double value, double w, const ClosedRange<double> &range)
{
    const double span = range.upper - range.lower;
    if (span == 0)
        return 0;
    return (value - range.lower) / span * (w - 10);
}

namespace {

// Key steps of the slider as fractions of its range.
constexpr double arrowStep = 1.0 / 20;
constexpr double pageStep = 1.0 / 5;

} // namespace

std::optional<double> sliderValueForKey(int key, double value, const ClosedRange<double> &range)
{
    const double span = range.upper - range.lower;
    // std::clamp is undefined when its upper bound is below its lower bound, hence the max; a NaN
    // value starts from the lower end.
    const double start = std::clamp(std::isnan(value) ? range.lower : value, range.lower, std::max(range.lower, range.upper));
    double delta = 0;
    switch (key) {
    case Qt::Key_Home:
        return range.lower;
    case Qt::Key_End:
        return range.upper;
    case Qt::Key_Left:
    case Qt::Key_Down:
        delta = -span * arrowStep;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        delta = span * arrowStep;
        break;
    case Qt::Key_PageDown:
        delta = -span * pageStep;
        break;
    case Qt::Key_PageUp:
        delta = span * pageStep;
        break;
    default:
        return std::nullopt;
    }
    // Example: range 0–100, value 97 and Right give 97 + 5 = 102, which is clamped to 100.
    return std::clamp(start + delta, range.lower, std::max(range.lower, range.upper));
}

ZELSlider::ZELSlider(Binding<double> value, ClosedRange<double> range, qreal width, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_range(range)
    , m_width(width)
{
    setFixedSize(QSizeF(width, 16).toSize());
    setFocusPolicy(Qt::TabFocus);
    zelFocusRing(this);
    // Changes made elsewhere through the binding repaint the slider and announce its new value.
    if (auto *n = m_value.notifier()) {
        connect(n, &Notifier::changed, this, [this] {
            update();
            notifyAccessibleValue(this, m_value.get());
        });
    }
}

ZelAccessibleInfo ZELSlider::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::Slider;
    info.range = ZelAccessibleInfo::Range{m_value.get(), m_range.lower, m_range.upper, (m_range.upper - m_range.lower) * arrowStep};
    return info;
}

void ZELSlider::setAccessibleValue(double value)
{
    write(std::clamp(value, m_range.lower, std::max(m_range.lower, m_range.upper)));
}

void ZELSlider::write(double value)
{
    m_value.set(value);
    update();
    // With a notifier, its changed handler already announces the value, so announcing here as well
    // would repeat it.
    if (!m_value.notifier())
        notifyAccessibleValue(this, value);
}

void ZELSlider::keyPressEvent(QKeyEvent *event)
{
    const std::optional<double> next = sliderValueForKey(event->key(), m_value.get(), m_range);
    // Keypad arrows carry KeypadModifier and still count; any other modifier leaves the key to the
    // base class.
    if (!next || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    write(*next);
}

QSize ZELSlider::sizeHint() const
{
    return QSizeF(m_width, 16).toSize();
}

void ZELSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal w = width();
    const qreal x = sliderKnobX(m_value.get(), w, m_range);
    p.fillRect(QRectF(0, 7, w, 2), ZEL::bgChip.resolve(this));
    // The filled track runs to the knob's centre, x + 5; qMax keeps its width from going negative
    // when the value sits below the range.
    p.fillRect(QRectF(0, 7, qMax(0.0, x + 5), 2), ZEL::ink.resolve(this));
    // The 10-pixel knob at y 3 is centred on the 2-pixel track at y 7 in the 16-pixel-high widget.
    p.fillRect(QRectF(x, 3, 10, 10), ZEL::ink.resolve(this));
}

void ZELSlider::setFromPointer(qreal px)
{
    write(sliderValueAt(px, width(), m_range));
}

void ZELSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setFromPointer(event->position().x());
}

void ZELSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setFromPointer(event->position().x());
}

int ZELStepper::decremented(int value, const ClosedRange<int> &range, int step)
{
    // Example: range 0–10, step 3 and value 2 give max(−1, 0) = 0; incrementing 9 gives min(12,
    // 10) = 10.
    return std::max(value - step, range.lower);
}

int ZELStepper::incremented(int value, const ClosedRange<int> &range, int step)
{
    return std::min(value + step, range.upper);
}

namespace {

class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(1, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ZEL::hairline.resolve(this));
    }
};

} // namespace

ZELStepper::ZELStepper(Binding<int> value, ClosedRange<int> range, int step, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_range(range)
    , m_step(step)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each button writes straight into the binding; the stepper shows no number itself, so the
    // notifier's announcement is the only feedback of the new value.
    auto *minus = new ZELIconButton(QStringLiteral("minus"), 20, 8, std::nullopt,
                                    [this] { m_value.set(decremented(m_value.get(), m_range, m_step)); }, this);
    // The buttons show no tooltip; screen readers still need to tell them apart.
    minus->setAccessibleName(tr("Decrease"));
    row->addWidget(minus);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    auto *plus = new ZELIconButton(QStringLiteral("plus"), 20, 8, std::nullopt,
                                   [this] { m_value.set(incremented(m_value.get(), m_range, m_step)); }, this);
    plus->setAccessibleName(tr("Increase"));
    row->addWidget(plus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addBorderOverlay(this, ZEL::hairline);
    if (auto *n = m_value.notifier())
        connect(n, &Notifier::changed, this, [this] { notifyAccessibleValue(this, m_value.get()); });
}

ZelAccessibleInfo ZELStepper::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = QAccessible::SpinBox;
    info.range = ZelAccessibleInfo::Range{double(m_value.get()), double(m_range.lower), double(m_range.upper), double(m_step)};
    return info;
}

void ZELStepper::setAccessibleValue(double value)
{
    // Accessible input is rounded to the nearest integer and clamped like the slider's, with max
    // guarding against an inverted range.
    const double clamped = std::clamp(std::round(value), double(m_range.lower), double(std::max(m_range.lower, m_range.upper)));
    m_value.set(int(clamped));
}

ZELCheck::ZELCheck(Binding<bool> isOn, QWidget *parent)
    : ZelBoolControl(std::move(isOn), Motion::checkMs, parent)
{
    setFixedSize(14, 14);
}

void ZELCheck::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, on().mix(ZEL::bgPill.resolve(this), ZEL::ink.resolve(this)));
    const QColor offBorder = (isHovered() ? ZEL::hairlineStrong : ZEL::hairline).resolve(this);
    strokeBorder(p, r, on().mix(offBorder, ZEL::ink.resolve(this)));
    if (on().progress() > 0) {
        const qreal side = Symbols::sideForPointSize(8);
        // Centres the checkmark on (7, 7), the middle of the fixed 14-by-14 box.
        Symbols::paint(&p, QRectF(7 - side / 2, 7 - side / 2, side, side), QStringLiteral("checkmark"),
                       ZEL::onInk.resolve(this, on().progress()));
    }
}


namespace {

// One clickable cell per option. It keeps no copy of its label or selection but asks the owner by
// index on each paint, size and accessibility query, and activating it selects that index.
class SegmentedCell : public ZelClickable
{
public:
    SegmentedCell(SegmentedBase *owner, int index)
        : ZelClickable(owner, Motion::hoverMs)
        , m_owner(owner)
        , m_index(index)
    {
    }

    // The selected label is medium weight and so wider, which is why the owner lays the cells out
    // again after each selection change.
    QFont labelFont() const { return systemFont(11.5, m_owner->isSelected(m_index) ? QFont::Medium : QFont::Normal); }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(labelFont());
        // The size is the text advance plus 26 pixels of padding by the font height plus 10,
        // rounded up.
        return QSizeF(std::ceil(fm.horizontalAdvance(m_owner->labelAt(m_index))) + 26, std::ceil(fm.height()) + 10).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool selected = m_owner->isSelected(m_index);
        QColor text;
        if (selected) {
            p.fillRect(rect(), ZEL::ink.resolve(this));
            text = ZEL::onInk.resolve(this);
        } else {
            if (hover().progress() > 0)
                p.fillRect(rect(), ZEL::bgChip.resolve(this, hover().progress()));
            text = hover().mix(ZEL::inkSoft.resolve(this), ZEL::ink.resolve(this));
        }
        p.setFont(labelFont());
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, m_owner->labelAt(m_index));
    }
    ZelAccessibleInfo accessibleInfo() const override
    {
        ZelAccessibleInfo info = ZelClickable::accessibleInfo();
        info.role = QAccessible::RadioButton;
        info.label = m_owner->labelAt(m_index);
        info.checked = m_owner->isSelected(m_index);
        return info;
    }

    void activate() override { m_owner->select(m_index); }

private:
    SegmentedBase *m_owner;
    int m_index;
};

} // namespace

SegmentedBase::SegmentedBase(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    zelFocusRing(this);
}

// Scans linearly for the first selected option and returns -1 when none is selected.
int SegmentedBase::selectedIndex() const
{
    for (int i = 0; i < optionCount(); ++i)
        if (isSelected(i))
            return i;
    return -1;
}

void SegmentedBase::select(int index)
{
    // Out-of-range indices are ignored.
    if (index < 0 || index >= optionCount())
        return;
    choose(index);
    // A bound notifier refreshes the cells itself.
    if (!m_watching)
        refreshCells();
}

// Cells change width with the selection (its label is medium weight).
void SegmentedBase::refreshCells()
{
    for (QWidget *cell : findChildren<SegmentedCell *>(Qt::FindDirectChildrenOnly)) {
        cell->updateGeometry();
        cell->update();
    }
    update();
    notifyAccessibleValue(this, accessibleInfo().value);
}

ZelAccessibleInfo SegmentedBase::accessibleInfo() const
{
    ZelAccessibleInfo info;
    // A group of radio buttons, one per cell; its value is the chosen option.
    info.role = QAccessible::Grouping;
    const int selected = selectedIndex();
    if (selected >= 0)
        info.value = labelAt(selected);
    return info;
}

void SegmentedBase::keyPressEvent(QKeyEvent *event)
{
    const int count = optionCount();
    const int current = selectedIndex();
    int next = -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // With no option selected, stepping back starts from the end.
        next = current < 0 ? count - 1 : std::max(current - 1, 0);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Movement stops at either end rather than wrapping; with nothing selected, stepping
        // forward starts at the first option.
        next = current < 0 ? 0 : std::min(current + 1, count - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    // Example: with three options and the first selected, Left gives max(−1, 0) = 0, which equals
    // current, so nothing is selected again.
    if (next != current)
        select(next);
}

// Creates one cell per option present at the call, so the options must exist first; m_watching
// then records whether the notifier or select refreshes the cells.
void SegmentedBase::build(Notifier *notifier)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < optionCount(); ++i)
        row->addWidget(new SegmentedCell(this, i));
    addBorderOverlay(this, ZEL::hairline);
    m_watching = notifier != nullptr;
    if (notifier)
        connect(notifier, &Notifier::changed, this, &SegmentedBase::refreshCells);
}

void SegmentedBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ZEL::bgPill.resolve(this));
}

} // namespace olvane::ui
