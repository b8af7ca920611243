#pragma once

#include <QStringView>

#include <optional>

namespace olvane::engine {

// The code point written as exactly `width` hex digits at pos (the \x, \u and \U escapes of TOML
// and YAML strings); pos moves past the digits. Above U+10FFFF gives no value.
std::optional<char32_t> readHexCodePoint(QStringView text, qsizetype &pos, int width);

} // namespace olvane::engine
