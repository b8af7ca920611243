#pragma once

#include <QString>

namespace olvane::engine {

// The application's yes/no preferences ("zel.onboarding.done"): stored as Booleans in the plain
// preferences, false when absent. A write is announced by PreferenceNotifier like any other.
bool readFlag(const QString &key);
void writeFlag(const QString &key, bool value);

} // namespace olvane::engine
