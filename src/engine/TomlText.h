#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace olvane::engine {

// A TOML basic string with its quotes: backslash, quote and every control character escaped,
// so any text round-trips and nothing in it can end the string or the line.
QString tomlBasicString(const QString &value);

// The reverse of tomlBasicString: decodes the one-line basic string whose opening quote is at
// `from`. On success `end` is the index after the closing quote; a bad escape or a missing
// closing quote gives no value.
std::optional<QString> decodeBasicString(const QString &text, qsizetype from, qsizetype *end = nullptr);

// The escapes of a basic string's body decoded (the text between its quotes); no value for a
// bad escape.
std::optional<QString> decodeEscapes(QStringView body);

// One line of a text file and the break that ended it: "\n", "\r\n", empty for a last line
// without one, or "\r" for a last line cut off inside a CRLF break.
struct TextLine {
    QString text;
    QString ending;
    bool operator==(const TextLine &) const = default;
};

// Splits at LF and CRLF only: other Unicode separators are content, not line breaks,
// so a file keeps its own line ends when it is joined again. A CR that ends the text is the
// start of a break, not content: a line added after it completes that break, so the file
// splits the same way on every later read.
QList<TextLine> splitTextLines(const QString &text);
QString joinTextLines(const QList<TextLine> &lines);

// The break a file uses: CRLF when its first line ends so (or in a lone CR), LF otherwise.
QString dominantLineEnding(const QList<TextLine> &lines);

// Gives the line a whole break before another line follows it: `eol` when it has none, CRLF
// when it ends in a lone CR; a whole break stays.
void completeLineBreak(TextLine &line, const QString &eol);

} // namespace olvane::engine
