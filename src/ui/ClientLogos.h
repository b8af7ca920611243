#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::ui {

// The client applications' own logos, each one SVG path drawn in a 24 × 24 box, keyed by the
// client-application ids of the connection catalogue.
namespace ClientLogos {

inline constexpr QSizeF viewBox{24, 24};

// The logo's path data; absent for a client whose logo the set does not have.
std::optional<QString> path(const QString &appId);
// Every client with a logo, in a fixed order.
QStringList appIds();

} // namespace ClientLogos

} // namespace olvane::ui
