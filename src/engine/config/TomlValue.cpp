/*
 * Converts between TOML value text and plain values. TomlValue::toToml renders the stored variant
 * (string, flag, integer, double, string list or fixed-decimal number), using formatTomlNumber for
 * doubles. The parse functions work on the trimmed text after "=": tomlStringValue decodes the
 * four string forms and tomlValueText falls back to looser ones. parseDecimalInteger and
 * parseFloatingNumber read numbers, and parseStringArray reads a one-line array of strings.
 */
#include "engine/config/TomlValue.h"

#include "engine/NumberText.h"
#include "engine/TomlText.h"
#include "engine/Trim.h"

#include <charconv>
#include <cmath>

namespace olvane::engine {

namespace {

// The text as plain ASCII bytes, or nothing when any character is not ASCII.
std::optional<QByteArray> asciiBytes(const QString &text)
{
    // Reserves one byte per UTF-16 unit. Any unit above 0x7f stops the conversion, so surrogate
    // pairs fail too.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

} // namespace

TomlValue TomlValue::fixed(double number, int decimals)
{
    // decimals is the digit count after the point that toToml later hands to fixedText.
    return TomlValue(Fixed{number, decimals});
}

QString TomlValue::toToml() const
{
    struct Render {
        QString operator()(const QString &text) const { return tomlBasicString(text); }
        QString operator()(bool flag) const { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(qint64 number) const { return QString::number(number); }
        QString operator()(double number) const { return formatTomlNumber(number); }
        QString operator()(const QStringList &items) const
        {
            QStringList quoted;
            for (const QString &item : items)
                quoted.append(tomlBasicString(item));
            return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        QString operator()(const Fixed &fixed) const
        {
            // Non-finite numbers have no fixed form, so they take the nan and inf words.
            if (!std::isfinite(fixed.number))
                return formatTomlNumber(fixed.number);
            return fixedText(fixed.number, fixed.decimals);
        }
    };
    // std::visit calls the Render overload for whichever alternative m_value holds.
    return std::visit(Render{}, m_value);
}

QString formatTomlNumber(double number)
{
    // TOML spells the special values nan, inf and -inf.
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Shortest round-trip digits in scientific form, e.g. "-1.5e-05".
    char buffer[64];
    // to_chars without a precision gives the shortest digits that read back to the same double.
    // Example: 0.1 becomes "1e-01", a mantissa with no point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString mantissa = scientific.left(e);
    const int exponent = scientific.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    // digits holds the significant digits with no sign or point; exponent says how far the point
    // sits after the first digit.
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    const QString sign = negative ? QStringLiteral("-") : QString();

    // Very small or very large magnitudes stay scientific. Example: 1.5e-05 gives digits "15" and
    // exponent -5, hence "1.5e-05"; 1e20 gives "1e+20".
    if (exponent < -4 || exponent >= 16) {
        const QString lead = digits.size() > 1 ? digits.left(1) + QLatin1Char('.') + digits.mid(1) : digits;
        // The exponent is padded to at least two digits.
        const QString exp = QString::number(std::abs(exponent)).rightJustified(2, QLatin1Char('0'));
        return sign + lead + QLatin1Char('e') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + exp;
    }
    QString whole;
    QString fraction;
    // Example: 0.0015 gives digits "15" and exponent -3, so whole "0" and fraction "00" + "15",
    // which is "0.0015".
    if (exponent < 0) {
        whole = QStringLiteral("0");
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() > exponent + 1) {
        whole = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    } else {
        // Example: 1500 gives digits "15" and exponent 3, so whole "1500" and fraction "0", which
        // is "1500.0". This branch always writes a point, so the text reads back as a float.
        whole = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    }
    if (fraction.isEmpty())
        fraction = QStringLiteral("0");
    return sign + whole + QLatin1Char('.') + fraction;
}

std::optional<QString> tomlStringValue(const QString &rawValue)
{
    // Triple delimiters are tried first, so """ is not taken for an empty basic string followed by
    // a quote.
    for (const QLatin1String delimiter : {QLatin1String("\"\"\""), QLatin1String("'''")}) {
        if (!rawValue.startsWith(delimiter))
            continue;
        // The size check stops the opening and closing delimiters from overlapping. Example: four
        // quotes in a row are refused.
        if (rawValue.size() < 2 * delimiter.size() || !rawValue.endsWith(delimiter))
            return std::nullopt;
        const QStringView body = QStringView(rawValue).sliced(delimiter.size(), rawValue.size() - 2 * delimiter.size());
        // The delimiter may not appear inside the body, so a value that closes early and goes on
        // is refused.
        if (body.contains(delimiter))
            return std::nullopt;
        // Only the basic form decodes escapes; the literal form is returned as written.
        return delimiter.front() == QLatin1Char('"') ? decodeEscapes(body) : body.toString();
    }
    if (rawValue.startsWith(QLatin1Char('"'))) {
        qsizetype end = 0;
        const auto decoded = decodeBasicString(rawValue, 0, &end);
        // The string must end exactly at the end of the value; any text after the closing quote
        // fails.
        return decoded && end == rawValue.size() ? decoded : std::nullopt;
    }
    if (rawValue.startsWith(QLatin1Char('\''))) {
        const qsizetype close = rawValue.indexOf(QLatin1Char('\''), 1);
        // A literal string must close on the last character, so an inner quote makes the value
        // unreadable.
        return close == rawValue.size() - 1 ? std::optional(rawValue.mid(1, close - 1)) : std::nullopt;
    }
    return std::nullopt;
}

QString tomlValueText(const QString &rawValue)
{
    if (const auto text = tomlStringValue(rawValue))
        return *text;
    // A quoted value that tomlStringValue refuses falls back to the text between its outer quotes.
    // Anything else comes back unchanged.
    if (rawValue.size() >= 2 && rawValue.front() == QLatin1Char('"') && rawValue.back() == QLatin1Char('"'))
        return rawValue.mid(1, rawValue.size() - 2);
    return rawValue;
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    const auto bytes = asciiBytes(text);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const char *begin = bytes->constData();
    const char *end = begin + bytes->size();
    // One leading sign is allowed, then only digits. Forms such as 1_000, 0x10 or a second sign
    // are refused.
    const char *digits = (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    if (digits == end)
        return std::nullopt;
    for (const char *p = digits; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
    }
    qint64 value = 0;
    // The read starts after a plus sign but keeps a minus for from_chars to read. A value out of
    // qint64 range fails through its error code.
    const auto [ptr, ec] = std::from_chars(*begin == '+' ? digits : begin, end, value, 10);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> parseFloatingNumber(const QString &text)
{
    const auto bytes = asciiBytes(text);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const char *begin = bytes->constData();
    const char *end = begin + bytes->size();
    bool negative = false;
    // The sign is taken off here and put back after parsing. This lets a hex value carry a sign
    // and lets a second sign be refused.
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    // The general format also reads inf and nan, so -inf parses to negative infinity.
    std::chars_format format = std::chars_format::general;
    // A 0x prefix switches to hex format, which from_chars reads without the prefix. Example:
    // 0x1p4 gives 16, and -0x1p-1 gives -0.5.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        format = std::chars_format::hex;
        if (*begin == '+' || *begin == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, format);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

QStringList parseStringArray(const QString &rawValue)
{
    const QString value = trimmed(rawValue, Trim::Blanks);
    // Anything not wrapped in one pair of brackets gives an empty list, the same result as [].
    if (value.size() < 2 || value.front() != QLatin1Char('[') || value.back() != QLatin1Char(']'))
        return {};

    QStringList items;
    // stop is the index of the closing bracket, and items are read only before it.
    const qsizetype stop = value.size() - 1;
    qsizetype i = 1;
    while (i < stop) {
        const QChar c = value.at(i);
        if (c == QLatin1Char(',') || isBlank(c)) {
            ++i;
            continue;
        }
        QString item;
        if (c == QLatin1Char('"')) {
            qsizetype end = 0;
            // Decoding sees only the text before the bracket, so an open string cannot read past
            // it. A failed decode drops the rest of the array.
            if (const auto decoded = decodeBasicString(value.left(stop), i, &end)) {
                item = *decoded;
                i = end;
            } else {
                i = stop;
            }
        } else if (c == QLatin1Char('\'')) {
            const qsizetype close = value.indexOf(QLatin1Char('\''), i + 1);
            // An unclosed literal string runs to the closing bracket.
            const qsizetype end = close < 0 || close >= stop ? stop : close;
            item = value.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // A bare piece up to the next comma, without blanks and quotes at its ends.
            qsizetype comma = value.indexOf(QLatin1Char(','), i);
            if (comma < 0 || comma > stop)
                comma = stop;
            item = value.mid(i, comma - i);
            // Only spaces and quotes are trimmed; tabs and other blanks stay in the piece.
            const auto strip = [](QChar ch) {
                return ch == QLatin1Char(' ') || ch == QLatin1Char('"') || ch == QLatin1Char('\'');
            };
            while (!item.isEmpty() && strip(item.front()))
                item.remove(0, 1);
            while (!item.isEmpty() && strip(item.back()))
                item.chop(1);
            i = comma;
        }
        // Empty items, such as a decoded "", are dropped rather than kept.
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace olvane::engine
