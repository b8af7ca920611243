#pragma once

#include <QString>

namespace olvane::model {

// Plain string order by code point after canonical composition (NFC): case-sensitive and not
// locale-aware, so "Zeta" sorts before "alpha".
bool codePointLess(const QString &a, const QString &b);

// Whether two texts are canonically equivalent (precomposed "é" equals "e" + U+0301).
bool canonicallyEqual(const QString &a, const QString &b);

} // namespace olvane::model
