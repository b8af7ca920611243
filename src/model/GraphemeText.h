#pragma once

#include <QString>
#include <QStringView>

namespace olvane::model {

// User-perceived characters are extended grapheme clusters (ICU's character break rules) over the
// whole text; every count and cut of user or engine text goes through these.

// The number of user-perceived characters in text.
qsizetype graphemeCount(QStringView text);

// The position (in UTF-16 units) after the first count user-perceived characters; the text's
// length when it holds no more than count. Never inside a cluster, so never between the two
// halves of a surrogate pair.
qsizetype graphemeCutPosition(QStringView text, qsizetype count);

// The position (in UTF-16 units) of the last boundary between user-perceived characters at or
// before position; 0 and the text's length are boundaries. ICU looks only around the position,
// so this costs the same anywhere in a long text.
qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype position);

// The first count user-perceived characters (extended grapheme clusters) of text; a cut
// never splits a character.
QString leadingGraphemes(const QString &text, qsizetype count);

// Every word's first letter upper-cased and its other letters lower-cased; words are
// separated by spaces, tabs and line breaks.
QString capitalizedWords(const QString &text);

} // namespace olvane::model
