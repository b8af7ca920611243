/*
 * Parses exactly width hex digits of a string escape into one code point, and leaves pos untouched
 * on any failure.
 */
#include "connectors/HexEscape.h"

namespace olvane::connectors {

std::optional<QString> readHexCodePoint(QStringView text, qsizetype &pos, int width)
{
    const QStringView hex = text.mid(pos, width);
    if (hex.size() != width)
        return std::nullopt;
    char32_t code = 0;
    for (const QChar h : hex) {
        const char16_t u = h.unicode();
        const int digit = u >= '0' && u <= '9' ? u - '0'
            : u >= 'a' && u <= 'f'             ? u - 'a' + 10
            : u >= 'A' && u <= 'F'             ? u - 'A' + 10
                                               : -1;
        if (digit < 0)
            return std::nullopt;
        code = code * 16 + char32_t(digit);
    }
    // A value above the Unicode range, such as the eight digits 00110000, is refused; pos moves
    // forward only on success.
    if (code > 0x10FFFF)
        return std::nullopt;
    pos += width;
    return QString::fromUcs4(&code, 1);
}

} // namespace olvane::connectors
