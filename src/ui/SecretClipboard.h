#pragma once

#include <QString>

namespace olvane::ui {

// Puts a secret (a key shown once) on the clipboard as plain text, marked with the
// "x-kde-passwordManagerHint: secret" type so clipboard managers do not keep it in their history.
// It never goes to the X11 primary selection.
void copySecret(const QString &secret);

// The MIME type and value of that mark.
inline constexpr char secretHintType[] = "x-kde-passwordManagerHint";
inline constexpr char secretHintValue[] = "secret";

} // namespace olvane::ui
