#pragma once

#include <QString>

namespace olvane::model {

// Ordinary string order: by Unicode code point, case-sensitive and independent of the locale
// (UTF-16 order differs from it for characters above U+FFFF, so it is not QString's operator<).
int compareCodePoints(QStringView a, QStringView b);
inline bool codePointLess(QStringView a, QStringView b)
{
    return compareCodePoints(a, b) < 0;
}

// The same order on the canonical (NFC) form of both texts, for names people typed.
bool normalizedCodePointLess(const QString &a, const QString &b);

// Whether two texts are canonically equivalent (precomposed "é" equals "e" + U+0301).
bool canonicallyEqual(const QString &a, const QString &b);

} // namespace olvane::model
