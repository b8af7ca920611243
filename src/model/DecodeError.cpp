/*
 * Formats a decode error as its key path and message for display.
 */
#include "model/DecodeError.h"

namespace olvane::model {

QString DecodeError::description() const
{
    if (m_path.isEmpty())
        return m_message;
    return m_path + QLatin1String(": ") + m_message;
}

} // namespace olvane::model
