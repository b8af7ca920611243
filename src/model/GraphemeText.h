#pragma once

#include <QString>

namespace olvane::model {

// The first count user-perceived characters (extended grapheme clusters) of text; a cut
// never splits a character.
QString leadingGraphemes(const QString &text, qsizetype count);

// The number of user-perceived characters (extended grapheme clusters) in text.
qsizetype graphemeCount(const QString &text);

// Every word's first letter upper-cased and its other letters lower-cased; words are
// separated by spaces, tabs and line breaks.
QString capitalizedWords(const QString &text);

} // namespace olvane::model
