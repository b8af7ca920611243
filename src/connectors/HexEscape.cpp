#include "connectors/HexEscape.h"

namespace olvane::connectors {

std::optional<QString> readHexCodePoint(QStringView text, qsizetype &pos, int width)
{
    const QStringView hex = text.mid(pos, width);
    if (hex.size() != width)
        return std::nullopt;
    char32_t code = 0;
    for (const QChar h : hex) {
        const int digit = QChar::fromLatin1(h.toLatin1()) == h ? QStringView(&h, 1).toInt(nullptr, 16) : -1;
        if (!isxdigit(h.toLatin1()) || digit < 0)
            return std::nullopt;
        code = code * 16 + char32_t(digit);
    }
    if (code > 0x10FFFF)
        return std::nullopt;
    pos += width;
    return QString::fromUcs4(&code, 1);
}

} // namespace olvane::connectors
