#include "model/chatimport/ImportText.h"

#include "model/GraphemeText.h"

namespace olvane::model::chatimport {

namespace {

template<typename Predicate>
QStringView trimmed(QStringView text, Predicate isTrimmed)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

bool isWhitespaceOrLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x09 && u <= 0x0d) || u == 0x85)
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

bool isSpaceOrTab(QChar c)
{
    return c.unicode() == 0x09 || c.category() == QChar::Separator_Space;
}

QStringView trimmedWhitespaceAndLineBreaks(QStringView text)
{
    return trimmed(text, isWhitespaceOrLineBreak);
}

QStringView trimmedSpacesAndTabs(QStringView text)
{
    return trimmed(text, isSpaceOrTab);
}

void trimWhitespaceAndLineBreaks(QString &text)
{
    const QStringView kept = trimmedWhitespaceAndLineBreaks(text);
    if (kept.size() == text.size())
        return;
    const qsizetype begin = kept.data() - text.constData();
    text.truncate(begin + kept.size());
    text.remove(0, begin);
}

void keepFirstCharacters(QString &text, qsizetype count)
{
    const qsizetype cut = graphemeCutPosition(text, qMax<qsizetype>(count, 0));
    if (cut >= text.size())
        return;
    text.truncate(cut);
    text.squeeze();
}

} // namespace olvane::model::chatimport
