#pragma once

#include "model/GatewayRecords.h"

#include <QString>

namespace olvane::pages {

// How a captured gateway turn reads in the list and the detail pane.
namespace TurnFormat {

// The row's time: "MMM d, HH:mm" in the user's locale and time zone, or empty unless the text is
// an internet date-time to the second with "Z" or an offset (no fractional seconds).
QString shortDate(const QString &createdAt);

// "$0.0012" in the row, "Est. cost: $0.00123" in the detail pane; empty for a cost of 0 or less.
QString rowCost(double estimatedCostUsd);
QString detailCost(double estimatedCostUsd);

// The starts of the user's message (on one line) and of the model name that fit a row.
QString rowMessage(const QString &userMessage);
QString rowModel(const QString &model);

// A rating of 1 or more is thumbs-up, 0 or less thumbs-down.
enum class Badge { unrated, up, down };
Badge badge(const model::ProxyTurnRecord &turn);

} // namespace TurnFormat

} // namespace olvane::pages
