/*
 * Ends message text as a sentence and joins two parts, adding a full stop and a space only when
 * both parts hold text.
 */
#include "engine/Sentences.h"

namespace olvane::engine {

QString closedSentence(QString text)
{
    static const QString closing = QStringLiteral(".!?\u2026");
    if (text.isEmpty() || closing.contains(text.back()))
        return text;
    text += u'.';
    return text;
}

QString joinSentences(const QString &first, const QString &next)
{
    if (next.isEmpty())
        return first;
    if (first.isEmpty())
        return next;
    return closedSentence(first) + u' ' + next;
}

} // namespace olvane::engine
