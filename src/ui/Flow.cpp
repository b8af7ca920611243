/*
 * Wraps widgets into rows and animates widgets into view. FlowRule holds the row-breaking
 * arithmetic, and FlowWrap passes it its items' size hints both to measure and to place, so
 * heights and positions agree. BlurInText fills a FlowWrap with one label per word; on first show
 * it gives each word a MotionEffect whose entrance starts later the further along the word stands.
 * blurIn gives any widget a one-time entrance on first show, and zelBlink ties an opacity effect
 * to Blink's frames.
 */
#include "ui/Flow.h"

#include "ui/Blink.h"
#include "ui/Motion.h"
#include "ui/MotionEffect.h"
#include "ui/ZelLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include <limits>

namespace olvane::ui {

namespace FlowRule {

// Simulates the wrap without placing anything; x runs along a row and includes one trailing
// spacing. E.g. widths 50, 60, 40, spacing 8, limit 120: 50 ends at 58, and 60 reaches 118 and
// fits, so x becomes 126. 40 would reach 166, so a new row starts, and the returned width stays
// 118.
QSizeF measure(const QList<QSizeF> &sizes, std::optional<qreal> limit, qreal spacing, qreal lineSpacing)
{
    const qreal max = limit.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF &s : sizes) {
        // The x > 0 test keeps an item wider than the limit alone on its row instead of opening an
        // empty row first.
        if (x > 0 && x + s.width() > max) {
            y += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
        // Subtracting the trailing spacing gives the row's real right edge.
        widest = std::max(widest, x - spacing);
    }
    return {widest, y + rowHeight};
}

// Uses the same breaking test as measure, so placed rows match the measured height; items keep
// their ideal size even past the bounds.
QList<QPointF> place(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing, qreal lineSpacing)
{
    QList<QPointF> out;
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF &s : sizes) {
        if (x > bounds.left() && x + s.width() > bounds.right()) {
            x = bounds.left();
            y += lineSpacing + rowHeight;
            rowHeight = 0;
        }
        out.append(QPointF(x, y));
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return out;
}

} // namespace FlowRule

FlowWrap::FlowWrap(qreal spacing, qreal lineSpacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowWrap::~FlowWrap()
{
    qDeleteAll(m_items);
}

void FlowWrap::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowWrap::takeAt(int index)
{
    // An out-of-range index yields null, as QLayout expects from callers that take items until
    // none remain.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FlowWrap::idealSizes() const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

int FlowWrap::heightForWidth(int width) const
{
    // Rounded up so a fractional row height is never cut off.
    return int(std::ceil(FlowRule::measure(idealSizes(), qreal(width), m_spacing, m_lineSpacing).height()));
}

QSize FlowWrap::sizeHint() const
{
    return FlowRule::measure(idealSizes(), std::nullopt, m_spacing, m_lineSpacing).toSize();
}

QSize FlowWrap::minimumSize() const
{
    // The largest hint in each direction: at that width every item still fits on a row of its own.
    QSize s;
    for (QLayoutItem *item : m_items)
        s = s.expandedTo(item->sizeHint());
    return s;
}

void FlowWrap::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = idealSizes();
    const QList<QPointF> at = FlowRule::place(sizes, QRectF(rect), m_spacing, m_lineSpacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRectF(at[i], sizes[i]).toRect());
}

namespace {

// The effect is set to its hidden state at once, so the widget does not flash in before its delay.
// The group belongs to the effect and the timer fires on the group, so nothing runs after the
// effect is gone; DeleteWhenStopped frees the group after its one run.
void animateEntrance(MotionEffect *effect, int delayMs, int durationMs, qreal blur, qreal offset)
{
    effect->setOpacity(0);
    effect->setBlurRadius(blur);
    effect->setOffsetY(offset);
    auto *group = new QParallelAnimationGroup(effect);
    auto add = [&](const char *property, qreal from, qreal to) {
        auto *a = new QPropertyAnimation(effect, property, group);
        a->setDuration(durationMs);
        a->setEasingCurve(Motion::entrance());
        a->setStartValue(from);
        a->setEndValue(to);
        group->addAnimation(a);
    };
    add("opacity", 0, 1);
    add("blurRadius", blur, 0);
    add("offsetY", offset, 0);
    QTimer::singleShot(delayMs, group, [group] { group->start(QAbstractAnimation::DeleteWhenStopped); });
}

} // namespace

QStringList BlurInText::words(const QString &text)
{
    // Splits on spaces only; runs of spaces make no empty words.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

BlurInText::BlurInText(const QString &text, const QFont &font, const ZelToken &color, std::optional<int> mutedFrom, double baseDelay,
                       double perWord, qreal tracking, QWidget *parent)
    : QWidget(parent)
    , m_baseDelay(baseDelay)
    , m_perWord(perWord)
{
    auto *flow = new FlowWrap(8, 6, this);
    const QStringList list = words(text);
    for (int i = 0; i < list.size(); ++i) {
        const bool muted = mutedFrom && i >= *mutedFrom;
        auto *word = new ZelLabel(list[i], withTracking(font, tracking), muted ? ZEL::inkFaint : color, this);
        word->setObjectName(QStringLiteral("word"));
        flow->addWidget(word);
        m_words.append(word);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int BlurInText::delayMs(int index) const
{
    // E.g. baseDelay 0.2, perWord 0.05, index 3: 0.35 s, so 350 ms.
    return int(std::lround((m_baseDelay + m_perWord * index) * 1000));
}

int BlurInText::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

void BlurInText::showEvent(QShowEvent *)
{
    // Only the first show animates; a later show keeps the words as they ended.
    if (m_shown)
        return;
    m_shown = true;
    for (int i = 0; i < m_words.size(); ++i) {
        auto *effect = new MotionEffect(m_words[i]);
        m_words[i]->setGraphicsEffect(effect);
        animateEntrance(effect, delayMs(i), 550, 9, 7);
    }
}

namespace {

class EntranceOnShow : public QObject
{
public:
    EntranceOnShow(QWidget *widget, double delay)
        : QObject(widget)
        , m_widget(widget)
        , m_delay(delay)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            auto *effect = new MotionEffect(m_widget);
            m_widget->setGraphicsEffect(effect);
            animateEntrance(effect, int(std::lround(m_delay * 1000)), 650, 8, 10);
        }
        // Returning false lets the Show event reach the widget as usual.
        return false;
    }

private:
    QWidget *m_widget;
    double m_delay;
    bool m_shown = false;
};

} // namespace

void blurIn(QWidget *widget, double delay)
{
    new EntranceOnShow(widget, delay);
}

void zelBlink(QWidget *widget, double duration)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto *blink = new Blink(widget);
    QObject::connect(blink, &Blink::frame, effect, [effect, blink] { effect->setOpacity(blink->opacity()); });
    blink->setDuration(duration);
}

} // namespace olvane::ui
