#include "api/assistant/RememberRequest.h"

#include "engine/Trim.h"

#include <QStringList>

namespace olvane::api {

namespace {

// A trailing space is part of a phrase: "remember that " needs a whole word before it,
// "remember this" also matches "remember thistle".
const QStringList &triggerPhrases()
{
    static const QStringList phrases{
        QStringLiteral("remember that "), QStringLiteral("remember this"),  QStringLiteral("please remember"),
        QStringLiteral("note that "),     QStringLiteral("don't forget"),   QStringLiteral("do not forget"),
        QStringLiteral("keep in mind"),   QStringLiteral("make a note"),    QStringLiteral("recuerda que "),
        QStringLiteral("recuérdame"),     QStringLiteral("recuerdame"),     QStringLiteral("no olvides"),
        QStringLiteral("ten en cuenta"),  QStringLiteral("guarda que "),    QStringLiteral("apunta que "),
        QStringLiteral("anota que "),
    };
    return phrases;
}

// Longer phrases come before the shorter ones they start with.
const QStringList &leadingPrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("remember that "),      QStringLiteral("remember this: "),
        QStringLiteral("remember this "),      QStringLiteral("please remember that "),
        QStringLiteral("please remember "),    QStringLiteral("note that "),
        QStringLiteral("don't forget that "),  QStringLiteral("don't forget "),
        QStringLiteral("do not forget that "), QStringLiteral("do not forget "),
        QStringLiteral("keep in mind that "),  QStringLiteral("make a note that "),
        QStringLiteral("recuerda que "),       QStringLiteral("recuérdame que "),
        QStringLiteral("recuerdame que "),     QStringLiteral("recuérdame "),
        QStringLiteral("recuerdame "),         QStringLiteral("no olvides que "),
        QStringLiteral("no olvides "),         QStringLiteral("ten en cuenta que "),
        QStringLiteral("guarda que "),         QStringLiteral("apunta que "),
        QStringLiteral("anota que "),
    };
    return prefixes;
}

// Composed form, so a decomposed "é" typed or pasted still matches.
QString normalisedTrimmed(const QString &text)
{
    return engine::trimmed(text.normalized(QString::NormalizationForm_C), engine::Trim::BlanksAndLineBreaks);
}

} // namespace

bool isExplicitRemember(const QString &message)
{
    const QString lower = engine::trimmed(message.normalized(QString::NormalizationForm_C).toLower(), engine::Trim::BlanksAndLineBreaks);
    for (const QString &phrase : triggerPhrases()) {
        if (lower.startsWith(phrase) || lower.contains(QLatin1Char(' ') + phrase))
            return true;
    }
    return false;
}

QString strippedRememberPrefix(const QString &message)
{
    const QString text = normalisedTrimmed(message);
    for (const QString &prefix : leadingPrefixes()) {
        // Lower-casing only the compared span keeps the cut aligned with the original text.
        if (text.size() >= prefix.size() && text.first(prefix.size()).toLower() == prefix)
            return text.sliced(prefix.size());
    }
    return text;
}

} // namespace olvane::api
