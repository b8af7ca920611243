/*
 * A proxy over a platform style that takes over scroll bars only: subControlRect places a
 * proportional handle with no arrow buttons, and drawComplexControl paints from that geometry. All
 * other controls and primitives go to the base style, except the scroll-area corner, which is left
 * unpainted. polish turns on hover for bars so that painting can read the pointer state.
 */
#include "ui/ScrollBarStyle.h"

#include "ui/Zel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace olvane::ui {

namespace {

// Clear space between the handle and the bar's long sides, and at its ends.
constexpr int handleSideInset = 3;
constexpr int handleEndInset = 2;

// An empty name gives a null base, which QProxyStyle replaces with the platform's default; a name
// QStyleFactory does not know also yields null.
QStyle *styleNamed(const QString &name)
{
    return name.isEmpty() ? nullptr : QStyleFactory::create(name);
}

} // namespace

ScrollBarStyle::ScrollBarStyle(const QString &baseStyleName)
    : QProxyStyle(styleNamed(baseStyleName))
{ }

void ScrollBarStyle::install()
{
    // Returns early when already installed, so a second call leaves a single proxy.
    if (qobject_cast<ScrollBarStyle *>(QApplication::style()))
        return;
    // The base is created anew from the current style's name through QStyleFactory.
    QApplication::setStyle(new ScrollBarStyle(QApplication::style()->name()));
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                     const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect groove = bar->rect;
    const int length = horizontal ? groove.width() : groove.height();
    // Widened to 64 bits so that extreme minimum and maximum values, and length times page step,
    // do not overflow int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handleLength = length;
    if (range > 0) {
        // The handle's share of the groove is the page step over the whole span: length 200, range
        // 0–800 and page step 200 give 200*200/1000 = 40, raised to the style's minimum slider
        // length if that is larger.
        const qint64 proportional = qint64(length) * bar->pageStep / (range + bar->pageStep);
        handleLength = int(std::max<qint64>(proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget), proportional));
    }
    // Capped so that a large minimum never makes the handle longer than the groove; with an empty
    // range the handle fills it.
    handleLength = std::min(handleLength, length);
    // The start is mapped over the space left for the handle, 160 in the example, and reversed for
    // upside-down bars.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handleLength, bar->upsideDown);

    // Spans along the bar, from `from` to `to`, across its whole width.
    auto span = [&](int from, int to) {
        const QRect r = horizontal ? QRect(groove.x() + from, groove.y(), to - from, groove.height())
                                   : QRect(groove.x(), groove.y() + from, groove.width(), to - from);
        // Mirrors the span for right-to-left layouts.
        return visualRect(bar->direction, groove, r);
    };
    switch (subControl) {
    case SC_ScrollBarGroove: return groove;
    case SC_ScrollBarSlider: return span(start, start + handleLength);
    case SC_ScrollBarSubPage: return span(0, start);
    case SC_ScrollBarAddPage: return span(start + handleLength, length);
    default: return {}; // no arrow buttons
    }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool hovered = bar->state & State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The track shows only while hovered; otherwise the page shows through.
    if (hovered)
        painter->fillRect(bar->rect, ZEL::hairlineSoft.resolve(widget));
    // With nothing to scroll, no handle is drawn.
    if (bar->maximum > bar->minimum) {
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // Insets the handle by 3 across the bar and 2 along it, so the track stays visible around
        // it.
        const QMarginsF inset = horizontal ? QMarginsF(handleEndInset, handleSideInset, handleEndInset, handleSideInset)
                                           : QMarginsF(handleSideInset, handleEndInset, handleSideInset, handleEndInset);
        const QRectF handle = QRectF(slider) - inset;
        // The pressed look needs the button held down on the handle itself, not on the track.
        const bool pressed = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
        const ZelToken &fill = pressed ? ZEL::inkMid : hovered ? ZEL::inkFaint : ZEL::inkGhost;
        painter->setBrush(fill.resolve(widget));
        // A radius of half the shorter side rounds both ends into a pill.
        const qreal radius = std::min(handle.width(), handle.height()) / 2;
        painter->drawRoundedRect(handle, radius, radius);
    }
    painter->restore();
}

void ScrollBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Where two bars meet, the page shows through as it does around them.
    if (element == PE_PanelScrollAreaCorner)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ScrollBarStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // The handle and the track answer the pointer, whatever the platform style asks for.
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

} // namespace olvane::ui
