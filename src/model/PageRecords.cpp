/*
 * Derives a page's badge and symbol name from its kind and derived kind, and answers provenance
 * queries for a detail view: which sources back one sentence, and which sentences a section has.
 */
#include "model/PageRecords.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace olvane::model {

// A derived page shows its derived kind upper-cased ("person" gives "PERSON", none gives
// "DERIVED"); any kind other than derived or imported gives "AUTHORED".
QString Page::badge() const
{
    if (kind == QLatin1String("derived"))
        return derivedKind.value_or(QStringLiteral("derived")).toUpper();
    if (kind == QLatin1String("imported"))
        return QStringLiteral("IMPORTED");
    return QStringLiteral("AUTHORED");
}

QString Page::icon() const
{
    if (kind == QLatin1String("derived")) {
        // "sparkles" is the symbol of several four-pointed stars.
        if (!derivedKind)
            return QStringLiteral("sparkles");
        if (*derivedKind == QLatin1String("entity"))
            return QStringLiteral("circle.hexagongrid");
        if (*derivedKind == QLatin1String("person"))
            return QStringLiteral("person");
        if (*derivedKind == QLatin1String("project"))
            return QStringLiteral("folder");
        // Both spellings of the decision-log kind map to the same symbol.
        if (*derivedKind == QLatin1String("decisionLog") || *derivedKind == QLatin1String("decision_log"))
            return QStringLiteral("checklist");
        return QStringLiteral("sparkles");
    }
    if (kind == QLatin1String("imported"))
        return QStringLiteral("arrow.down.doc");
    return QStringLiteral("doc.text");
}

// Keeps entries matching both the section and the ordinal, highest confidence first. The stable
// sort keeps equal confidences in provenance order, and no provenance gives an empty list.
QList<PageProvenance> PageDetail::sources(const QString &sectionId, qint64 ordinal) const
{
    QList<const PageProvenance *> found;
    if (provenance) {
        for (const PageProvenance &entry : *provenance) {
            if (entry.sectionId == sectionId && entry.ordinal == ordinal)
                found.append(&entry);
        }
    }
    // A NaN confidence sorts last so the ordering stays a strict weak one.
    const auto rank = [](double confidence) {
        return std::isnan(confidence) ? -std::numeric_limits<double>::infinity() : confidence;
    };
    std::stable_sort(found.begin(), found.end(), [&](const PageProvenance *a, const PageProvenance *b) {
        return rank(a->confidence) > rank(b->confidence);
    });
    QList<PageProvenance> sorted;
    sorted.reserve(found.size());
    for (const PageProvenance *entry : std::as_const(found))
        sorted.append(*entry);
    return sorted;
}

QList<SentenceSpan> PageDetail::spans(const QString &sectionId) const
{
    // QMap orders the spans by ascending ordinal; insert replaces, so for a repeated ordinal the
    // text of the later entry wins. Entries with ordinals 3, 1, 3 give spans 1 and 3, with 3
    // taking the second entry's text.
    QMap<qint64, QString> textByOrdinal;
    if (provenance) {
        for (const PageProvenance &entry : *provenance) {
            if (entry.sectionId == sectionId)
                textByOrdinal.insert(entry.ordinal, entry.spanText);
        }
    }
    QList<SentenceSpan> result;
    result.reserve(textByOrdinal.size());
    for (auto it = textByOrdinal.cbegin(); it != textByOrdinal.cend(); ++it)
        result.append({it.key(), it.value()});
    return result;
}

} // namespace olvane::model
