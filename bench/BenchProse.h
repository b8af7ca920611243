#pragma once

// Text people write, for the benchmarks that show it: sentences of ordinary words, paragraphs of a
// few sentences, now and then a list item.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace olvane::bench {

// Exactly length characters; without paragraphs the text is one line.
inline QString prose(qsizetype length, bool paragraphs, quint32 seed)
{
    static const QStringList words{QStringLiteral("Dana"),      QStringLiteral("prefers"),    QStringLiteral("written"),
                                   QStringLiteral("updates"),   QStringLiteral("the"),        QStringLiteral("staging"),
                                   QStringLiteral("database"),  QStringLiteral("release"),    QStringLiteral("branch"),
                                   QStringLiteral("review"),    QStringLiteral("Thursday"),   QStringLiteral("café"),
                                   QStringLiteral("approvals"), QStringLiteral("onboarding"), QStringLiteral("and"),
                                   QStringLiteral("with"),      QStringLiteral("notes"),      QStringLiteral("decided")};
    QRandomGenerator random(seed);
    QString text;
    text.reserve(length + 200);
    int sentences = 0;
    while (text.size() < length) {
        const int count = 6 + random.bounded(18);
        for (int w = 0; w < count; ++w) {
            text += words.at(random.bounded(int(words.size())));
            text += w + 1 < count ? u' ' : u'.';
        }
        ++sentences;
        if (paragraphs && sentences % (3 + random.bounded(4)) == 0)
            text += random.bounded(5) == 0 ? QStringLiteral("\n- ") : QStringLiteral("\n\n");
        else
            text += u' ';
    }
    text.truncate(length);
    return text;
}

} // namespace olvane::bench
