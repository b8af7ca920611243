/*
 * Writes and reads TOML basic strings, and splits text into lines and joins them again.
 * tomlBasicString escapes a value. decodeBasicString and decodeEscapes both decode through
 * appendEscape, which also accepts \e and \xHH. splitTextLines records each line's own break, so
 * joinTextLines gives the same text back. dominantLineEnding and completeLineBreak choose and
 * repair the break when a line is added after the last one.
 */
#include "engine/TomlText.h"

#include "engine/HexEscape.h"

namespace olvane::engine {

QString tomlBasicString(const QString &value)
{
    QString out;
    // Room for the unescaped case plus the two quotes.
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QLatin1String("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

// Decodes the escape whose backslash is at i and moves i past it; false for a bad escape.
// TOML 1.1's \e and \xHH are read too, as newer clients write them.
bool appendEscape(QStringView text, qsizetype &i, QString &out)
{
    // A backslash as the last character is a bad escape; i is left unmoved.
    if (i + 1 >= text.size())
        return false;
    const char16_t escape = text.at(i + 1).unicode();
    // i now points just past the escape letter, which is where readHexCodePoint is given the
    // digits to read.
    i += 2;
    switch (escape) {
    case 'b': out += QLatin1Char('\b'); return true;
    case 't': out += QLatin1Char('\t'); return true;
    case 'n': out += QLatin1Char('\n'); return true;
    case 'f': out += QLatin1Char('\f'); return true;
    case 'r': out += QLatin1Char('\r'); return true;
    case 'e': out += QChar(0x1b); return true;
    case '"': out += QLatin1Char('"'); return true;
    case '\\': out += QLatin1Char('\\'); return true;
    case 'x':
    case 'u':
    case 'U': {
        const auto code = readHexCodePoint(text, i, escape == 'x' ? 2 : escape == 'u' ? 4 : 8);
        // Code points in the surrogate range are refused.
        if (!code || (*code >= 0xd800 && *code <= 0xdfff))
            return false;
        // Not QString::fromUcs4, which drops U+FEFF as a byte order mark.
        out += QStringView(QChar::fromUcs4(*code));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// An escaped quote is consumed by appendEscape, so only an unescaped quote closes the string.
// Every other character is copied as it is.
std::optional<QString> decodeBasicString(const QString &text, qsizetype from, qsizetype *end)
{
    if (from >= text.size() || text.at(from) != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    qsizetype i = from + 1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            if (end)
                *end = i + 1;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            ++i;
        } else if (!appendEscape(text, i, out)) {
            return std::nullopt;
        }
    }
    // The text ended before a closing quote.
    return std::nullopt;
}

// Quotes have no meaning here; the whole view is the body.
std::optional<QString> decodeEscapes(QStringView body)
{
    QString out;
    qsizetype i = 0;
    while (i < body.size()) {
        if (body.at(i) != QLatin1Char('\\'))
            out += body.at(i++);
        else if (!appendEscape(body, i, out))
            return std::nullopt;
    }
    return out;
}

QList<TextLine> splitTextLines(const QString &text)
{
    QList<TextLine> lines;
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            // A trailing CR becomes the last line's ending, not its content, e.g. "a\r" gives
            // {"a", "\r"}.
            if (text.endsWith(QLatin1Char('\r')))
                lines.append({text.mid(start, text.size() - start - 1), QStringLiteral("\r")});
            else if (start < text.size())
                lines.append({text.mid(start), QString()});
            break;
        }
        // The lf > start test keeps an empty line from reading a character of the line before it.
        // Example: "a\r\nb" gives {"a", "\r\n"} and then {"b", ""}.
        const bool crlf = lf > start && text.at(lf - 1) == QLatin1Char('\r');
        const qsizetype end = crlf ? lf - 1 : lf;
        lines.append({text.mid(start, end - start), crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = lf + 1;
    }
    return lines;
}

QString joinTextLines(const QList<TextLine> &lines)
{
    QString out;
    for (const TextLine &line : lines)
        out += line.text + line.ending;
    return out;
}

QString dominantLineEnding(const QList<TextLine> &lines)
{
    // Only the first line that has a break decides; a lone CR counts as CRLF.
    for (const TextLine &line : lines) {
        if (!line.ending.isEmpty())
            return line.ending == QLatin1String("\n") ? line.ending : QStringLiteral("\r\n");
    }
    return QStringLiteral("\n");
}

void completeLineBreak(TextLine &line, const QString &eol)
{
    if (line.ending.isEmpty())
        line.ending = eol;
    else if (line.ending == QLatin1String("\r"))
        line.ending = QStringLiteral("\r\n");
}

} // namespace olvane::engine
