#pragma once

#include <QMargins>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace olvane::ui {

// The kit's spacing steps in design points: gaps between items and insets of cards and pages.
namespace Spacing {
inline constexpr int hair = 1;  // lines of one figure
inline constexpr int xxs = 4;   // a swatch and its word
inline constexpr int xs = 6;    // a dot and its label, rows of a small stack
inline constexpr int s = 8;     // items of a row
inline constexpr int sm = 10;   // banner insets, items of a card
inline constexpr int m = 12;    // cards side by side, items of a section
inline constexpr int ml = 14;   // banner sides
inline constexpr int l = 16;    // card insets
inline constexpr int xl = 20;   // a large card's inset
inline constexpr int xxl = 28;  // sections of a page, a page's top and bottom
inline constexpr int page = 32; // a page's sides

inline constexpr QMargins all(int step)
{
    return {step, step, step, step};
}
inline constexpr QMargins sides(int horizontal, int vertical)
{
    return {horizontal, vertical, horizontal, vertical};
}
} // namespace Spacing

// A row or a column laid out on owner (or free-standing when owner is null, to nest in another layout).
QHBoxLayout *row(QWidget *owner, int spacing, QMargins margins = {});
QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {});

} // namespace olvane::ui
