#pragma once

#include <QString>

#include <optional>

namespace olvane::pages {

// How many characters of a commit hash the library shows.
inline constexpr qsizetype shortHashLength = 8;

// "match 88%" for a confidence of 0.875 (halves round away from zero); "match —" for a
// confidence whose percentage is not a finite number that fits 64 bits.
QString matchLabel(double confidence);

// prefix followed by the first eight characters of hash ("commit 3f9a1c2e"); absent when the
// hash is absent or empty. A shorter hash is shown whole.
std::optional<QString> shortHashLabel(const QString &prefix, const std::optional<QString> &hash);

// "~412 tok".
QString tokenLabel(qint64 tokenCount);

} // namespace olvane::pages
