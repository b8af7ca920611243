#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace olvane::ui {

namespace FocusRing {
// Line width of the ring and the gap it keeps from the control it surrounds.
inline constexpr int lineWidth = 2;
inline constexpr int gap = 1;
inline constexpr int outset = lineWidth + gap;
} // namespace FocusRing

// Paints the keyboard focus ring along the inside of rect in ZEL::focusRing for the widget's appearance.
// Views that paint focusable items themselves (delegates) call it with the item's rectangle.
void paintFocusRing(QPainter &painter, const QRectF &rect, const QWidget *appearance);

// Shows the focus ring around control while it has keyboard focus (not after a click). The ring lies
// outside the control on an overlay of its window, or of the scroll area's viewport it sits in, so
// the control's own bounds do not clip it and its size stays as designed.
void zelFocusRing(QWidget *control);

// The rings of controls inside surface lie on it rather than on the window, so they fade and grow
// with it (a modal panel as it enters). Its controls must keep FocusRing::outset clear of its edges.
void holdFocusRings(QWidget *surface);

} // namespace olvane::ui
