#pragma once

#include <QString>

namespace olvane::engine {

// Appends "<ISO 8601 time> <message>" to server.log at logPath (one write at its end, whatever
// the engine writes meanwhile) and to the application log.
void appendServerLogLine(const QString &logPath, const QString &message);

} // namespace olvane::engine
