#pragma once

#include "ui/Zel.h"

#include <QFont>

namespace olvane::ui {

class ZelLabel;

// How one kind of text is set: size in design points, weight, face and letter tracking.
struct TextStyle {
    qreal points = 12;
    QFont::Weight weight = QFont::Normal;
    bool monospaced = false;
    qreal tracking = 0;
    bool brand = false;

    QFont font() const;
};

// The kit's text roles; pages set text through these, never through sizes of their own.
namespace TextRole {
inline constexpr TextStyle title{34, QFont::Normal, false, 0, true}; // a page's own title, brand face
inline constexpr TextStyle display{36, QFont::Normal, false, -0.5};  // one large word (a version)
inline constexpr TextStyle figure{30, QFont::DemiBold, false, -0.5}; // a metric's value
inline constexpr TextStyle figureSmall{15, QFont::DemiBold};         // a counter's value
inline constexpr TextStyle panelTitle{12.5, QFont::Medium};          // a floating panel's name
inline constexpr TextStyle headline{12, QFont::Medium};              // the lead line of a banner or card
inline constexpr TextStyle body{12};                                 // sentences
inline constexpr TextStyle callout{11};                              // card text and list rows
inline constexpr TextStyle caption{10};                              // legends
inline constexpr TextStyle monoCaption{10, QFont::Normal, true};     // technical captions, counters
inline constexpr TextStyle status{10, QFont::Medium, true, 0.6};     // an upper-case status word
inline constexpr TextStyle monoSmall{9, QFont::Normal, true};        // labels under figures
inline constexpr TextStyle overline{9, QFont::Normal, true, 0.6};    // upper-case captions over a row
} // namespace TextRole

// Symbols set beside text take the size of the text they stand with.
namespace SymbolSize {
inline constexpr qreal small = 11;   // beside callouts and counters
inline constexpr qreal regular = 12; // beside body text
inline constexpr qreal large = 13;   // at the head of a card
} // namespace SymbolSize

// A plain-text label set in a role and coloured with a token.
ZelLabel *label(const TextStyle &role, const QString &text, const ZelToken &colour, QWidget *parent);
// The same for text people may want to copy: selectable by mouse and keyboard, wrapping unless told.
enum class Wrap { words, none };
ZelLabel *selectableLabel(const TextStyle &role, const QString &text, const ZelToken &colour, QWidget *parent,
                          Wrap wrap = Wrap::words);

} // namespace olvane::ui
