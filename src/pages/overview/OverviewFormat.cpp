/*
 * Turns raw figures from the overview page into display text: uptime spans, optional counts,
 * tallies of memories by a chosen key, and the memory-sync banner's sentence. Each function is
 * pure and works on its arguments alone.
 */
#include "pages/overview/OverviewFormat.h"

#include <QHash>

#include <algorithm>

namespace olvane::pages {

QString formatUptime(qint64 s)
{
    // Boundaries: 59 gives "59s" and 60 falls through to "1m 0s"; 3599 gives "59m 59s" and 3600
    // gives "1h 0m". Seconds are dropped once hours show, and a negative value stays in this first
    // branch, e.g. -5 gives "-5s".
    if (s <= 59)
        return QString::number(s) + u's';
    if (s <= 3599)
        return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60) + u's';
    // Worked example: 90061 seconds is 90061 / 3600 = 25 hours, and the remainder 61 / 60 = 1
    // minute, giving "25h 1m".
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + u'm';
}

QString metricText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("\u2014");
}

CountList countBy(const QList<model::MemoryUnit> &memories, const std::function<QString(const model::MemoryUnit &)> &key)
{
    // Equal counts keep the order in which their keys first appeared.
    CountList counts;
    // Maps each key to its slot in counts, so a repeated key increments that slot in place instead
    // of searching the list.
    QHash<QString, qsizetype> index;
    for (const model::MemoryUnit &memory : memories) {
        const QString k = key(memory);
        const auto found = index.constFind(k);
        if (found == index.cend()) {
            index.insert(k, counts.size());
            counts.append({k, 1});
        } else {
            ++counts[*found].second;
        }
    }
    // Sorting is by count only, descending: keys b, a, a tally to (b,1), (a,2) and come out as
    // (a,2), (b,1).
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return counts;
}

QString syncBannerText(int queued, bool lastFailed, bool heldInMemoryOnly, bool mayResendAfterRestart)
{
    const QString n = QString::number(queued);
    QString text;
    if (lastFailed)
        text = QStringLiteral("Memory sync degraded \u2014 ") + n
            + QStringLiteral(" conversation(s) waiting to be learned. Will retry when the server is reachable.");
    else
        text = QStringLiteral("Syncing memory \u2014 ") + n + QStringLiteral(" conversation(s) pending.");
    // The two notes are appended independently after either lead sentence, so both can appear
    // together.
    if (heldInMemoryOnly)
        text += QStringLiteral(" Held in memory only: they could not be saved to disk.");
    if (mayResendAfterRestart)
        text += QStringLiteral(" Some already sent or erased are still on disk: they may be sent again after a restart.");
    return text;
}

} // namespace olvane::pages
