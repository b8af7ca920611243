#include "engine/TomlText.h"

namespace olvane::engine {

QString tomlBasicString(const QString &value)
{
    QString out;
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
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const char16_t escape = text.at(i + 1).unicode();
        i += 2;
        switch (escape) {
        case 'b': out += QLatin1Char('\b'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'u':
        case 'U': {
            const int length = escape == 'u' ? 4 : 8;
            bool ok = false;
            const uint code = text.mid(i, length).toUInt(&ok, 16);
            if (!ok || text.mid(i, length).size() != length || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return std::nullopt;
            const char32_t codePoint = code;
            out += QString::fromUcs4(&codePoint, 1);
            i += length;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QList<TextLine> splitTextLines(const QString &text)
{
    QList<TextLine> lines;
    qsizetype start = 0;
    while (start <= text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            if (start < text.size())
                lines.append({text.mid(start), QString()});
            break;
        }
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
    for (const TextLine &line : lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return QStringLiteral("\n");
}

} // namespace olvane::engine
