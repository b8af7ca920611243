#include "ui/Inputs.h"

#include "ui/Buttons.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace olvane::ui {

double sliderValueAt(double px, double w, const ClosedRange<double> &range)
{
    double f = w > 0 ? px / w : 0.0;
    if (f > 1)
        f = 1;
    if (!(f >= 0))
        f = 0;
    return range.lower + f * (range.upper - range.lower);
}

double sliderKnobX(double value, double w, const ClosedRange<double> &range)
{
    const double span = range.upper - range.lower;
    if (span == 0)
        return 0;
    return (value - range.lower) / span * (w - 10);
}

ZELSlider::ZELSlider(Binding<double> value, ClosedRange<double> range, qreal width, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_range(range)
    , m_width(width)
{
    setFixedSize(QSizeF(width, 16).toSize());
    if (auto *n = m_value.notifier())
        connect(n, &Notifier::changed, this, qOverload<>(&QWidget::update));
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
    p.fillRect(QRectF(0, 7, qMax(0.0, x + 5), 2), ZEL::ink.resolve(this));
    p.fillRect(QRectF(x, 3, 10, 10), ZEL::ink.resolve(this));
}

void ZELSlider::setFromPointer(qreal px)
{
    m_value.set(sliderValueAt(px, width(), m_range));
    update();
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
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new ZELIconButton(QStringLiteral("minus"), 20, 8, std::nullopt,
                                     [value, range, step] { value.set(decremented(value.get(), range, step)); }, this));
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    row->addWidget(new ZELIconButton(QStringLiteral("plus"), 20, 8, std::nullopt,
                                     [value, range, step] { value.set(incremented(value.get(), range, step)); }, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addBorderOverlay(this, ZEL::hairline);
}

ZELCheck::ZELCheck(Binding<bool> isOn, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_isOn(std::move(isOn))
    , m_on(this, Motion::checkMs)
{
    setFixedSize(14, 14);
    m_on.setTarget(m_isOn.get(), false);
    if (auto *n = m_isOn.notifier())
        connect(n, &Notifier::changed, this, [this] { m_on.setTarget(m_isOn.get()); });
}

void ZELCheck::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, m_on.mix(ZEL::bgPill.resolve(this), ZEL::ink.resolve(this)));
    const QColor offBorder = (isHovered() ? ZEL::hairlineStrong : ZEL::hairline).resolve(this);
    strokeBorder(p, r, m_on.mix(offBorder, ZEL::ink.resolve(this)));
    if (m_on.progress() > 0) {
        const qreal side = Symbols::sideForPointSize(8);
        Symbols::paint(&p, QRectF(7 - side / 2, 7 - side / 2, side, side), QStringLiteral("checkmark"),
                       ZEL::onInk.resolve(this, m_on.progress()));
    }
}

void ZELCheck::activate()
{
    m_isOn.set(!m_isOn.get());
    if (!m_isOn.notifier())
        m_on.setTarget(m_isOn.get());
}

namespace {

class SegmentedCell : public ZelClickable
{
public:
    SegmentedCell(SegmentedBase *owner, int index)
        : ZelClickable(owner, Motion::hoverMs)
        , m_owner(owner)
        , m_index(index)
    {
    }

    QFont labelFont() const { return systemFont(11.5, m_owner->isSelected(m_index) ? QFont::Medium : QFont::Normal); }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(labelFont());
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
    void activate() override
    {
        m_owner->choose(m_index);
        for (QWidget *cell : m_owner->findChildren<SegmentedCell *>(Qt::FindDirectChildrenOnly))
            cell->updateGeometry();
    }

private:
    SegmentedBase *m_owner;
    int m_index;
};

} // namespace

SegmentedBase::SegmentedBase(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedBase::build(Notifier *notifier)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < optionCount(); ++i)
        row->addWidget(new SegmentedCell(this, i));
    addBorderOverlay(this, ZEL::hairline);
    if (notifier) {
        connect(notifier, &Notifier::changed, this, [this] {
            for (QWidget *cell : findChildren<SegmentedCell *>(Qt::FindDirectChildrenOnly)) {
                cell->updateGeometry();
                cell->update();
            }
        });
    }
}

void SegmentedBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ZEL::bgPill.resolve(this));
}

} // namespace olvane::ui
