#pragma once

#include <QString>

namespace olvane::model {

// Moves a stored file that cannot be used out of the way, to "<path>.corrupt-<UTC time>"
// (with "-<n>" added when that name is taken), so it is kept and never overwritten.
// Returns the new path, or an empty string when the file could not be moved.
QString setFileAside(const QString &path);

} // namespace olvane::model
