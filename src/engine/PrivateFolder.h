#pragma once

#include <QString>

namespace olvane::engine {

// A folder only the user can enter (mode 0700) for short-lived files that must not sit in the
// shared temporary folder, such as voice recordings: $XDG_RUNTIME_DIR/Olvane, or else a
// temporary folder of this process that goes when it ends. Empty when neither can be made.
QString privateTemporaryFolder();

// Limits a file to its owner (mode 0600); false when that fails.
bool restrictToOwner(const QString &filePath);

} // namespace olvane::engine
