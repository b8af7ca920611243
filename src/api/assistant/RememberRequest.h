#pragma once

#include <QString>

namespace olvane::api {

// Whether a message asks the assistant to remember something: one of the trigger phrases
// at its start or after a space, ignoring case, in NFC form.
bool isExplicitRemember(const QString &message);

// The trimmed message (NFC) without the leading "remember that " (or similar) phrase; the
// rest keeps its case. The message trimmed when no phrase leads it.
QString strippedRememberPrefix(const QString &message);

} // namespace olvane::api
