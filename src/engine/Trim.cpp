/*
 * Tells blank and line-break characters apart and trims them from both ends of a text, either as a
 * view into it or in place in a string that keeps its buffer.
 */
#include "engine/Trim.h"

namespace olvane::engine {

bool isBlank(QChar c)
{
    return c.unicode() == 0x09 || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringView trimmed(QStringView text, Trim what)
{
    const auto isTrimmed = [what](QChar c) { return isBlank(c) || (what == Trim::BlanksAndLineBreaks && isLineBreak(c)); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimmed(QString text, Trim what)
{
    const QStringView kept = trimmed(QStringView(text), what);
    if (kept.size() == text.size())
        return text;
    // The view points into text, so the offset gives how many characters were trimmed at the
    // front.
    const qsizetype begin = kept.data() - text.constData();
    text.truncate(begin + kept.size());
    text.remove(0, begin);
    return text;
}

} // namespace olvane::engine
