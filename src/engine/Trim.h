#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace olvane::engine {

// A blank is a tab (U+0009) or a Unicode space separator (category Zs: U+0020, U+00A0, U+3000, ...).
bool isBlank(QChar c);

// A line break is U+000A to U+000D, U+0085, or a Unicode line or paragraph separator (Zl, Zp).
bool isLineBreak(QChar c);

enum class Trim {
    Blanks,              // a line of a file, a typed query, a tag, an id: line breaks stay
    BlanksAndLineBreaks, // a whole text (typed content, a reply, a token read from a file)
};

// The text without what `what` names at its two ends; nothing inside it changes. Blanks and line
// breaks together are exactly QChar::isSpace().
QStringView trimmed(QStringView text, Trim what);
// Reuses the string's buffer when it is handed over (trimmed(std::move(text), ...)).
QString trimmed(QString text, Trim what);

} // namespace olvane::engine
