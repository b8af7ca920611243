#pragma once

#include "model/MemoryRecords.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

// "42s", "1m 0s", "25h 1m": seconds up to a minute, minutes and seconds up to an hour, then
// hours and minutes.
QString formatUptime(qint64 seconds);

// A count in plain decimal digits, or an em dash when there is none.
QString metricText(std::optional<qint64> value);

using CountList = QList<QPair<QString, int>>;
// One pair per distinct key (the text as stored), largest count first.
CountList countBy(const QList<model::MemoryUnit> &memories, const std::function<QString(const model::MemoryUnit &)> &key);

// The sentence of the memory-sync banner for n queued conversations, whether the queue is in
// memory only because it could not be saved, and whether ones already sent or erased are still on
// disk because that could not be saved either.
QString syncBannerText(int queued, bool lastFailed, bool heldInMemoryOnly = false, bool mayResendAfterRestart = false);

} // namespace olvane::pages
