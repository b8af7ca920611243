#pragma once

#include <QString>

namespace olvane::model {

// Plain string order by code point on NFC text: case-sensitive, not locale-aware, so two texts
// that differ only in how an accent is encoded compare equal.
bool codePointLess(const QString &a, const QString &b);

} // namespace olvane::model
