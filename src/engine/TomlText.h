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

// One line of a text file and the break that ended it ("\n", "\r\n" or empty for the last line).
struct TextLine {
    QString text;
    QString ending;
    bool operator==(const TextLine &) const = default;
};

// Splits at LF and CRLF only: other Unicode separators are content, not line breaks,
// so a file keeps its own line ends when it is joined again.
QList<TextLine> splitTextLines(const QString &text);
QString joinTextLines(const QList<TextLine> &lines);

// The break a file uses: CRLF when its first line ends so, LF otherwise.
QString dominantLineEnding(const QList<TextLine> &lines);

} // namespace olvane::engine
