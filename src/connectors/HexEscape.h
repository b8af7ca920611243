#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace olvane::connectors {

// The code point written as exactly `width` hex digits at pos (the \x, \u and \U escapes of TOML
// and YAML strings); pos moves past the digits.
std::optional<QString> readHexCodePoint(QStringView text, qsizetype &pos, int width);

} // namespace olvane::connectors
