#include "model/chatimport/ImportText.h"

#include <QTextBoundaryFinder>

namespace olvane::model::chatimport {

namespace {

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

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace olvane::model::chatimport
