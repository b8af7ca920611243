#include "model/chatimport/ImportText.h"

#include <QTextBoundaryFinder>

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

// Position after the `count`-th grapheme cluster of the first `length` units, or -1 when they hold
// fewer clusters.
qsizetype boundaryAfter(const QString &text, qsizetype length, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), length);
    qsizetype position = 0;
    for (qsizetype i = 0; i < count && position >= 0; ++i)
        position = finder.toNextBoundary();
    return position;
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
    // Every cluster holds at least one code unit.
    if (text.size() <= count)
        return;
    // A boundary depends only on the text before it and the unit after it, so the clusters of a
    // prefix are those of the whole text up to its last unit; look at a prefix first and at the
    // whole text only when the prefix ends inside the clusters wanted.
    const qsizetype window = qMin(text.size(), count * 4);
    qsizetype cut = boundaryAfter(text, window, count);
    if (window < text.size() && (cut < 0 || cut == window))
        cut = boundaryAfter(text, text.size(), count);
    if (cut < 0 || cut >= text.size())
        return;
    text.truncate(cut);
    text.squeeze();
}

} // namespace olvane::model::chatimport
