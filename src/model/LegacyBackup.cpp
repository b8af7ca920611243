/*
 * Decodes the older backup JSON, using the field names as keys.
 */
#include "model/LegacyBackup.h"

namespace olvane::model {

DecodeResult<LegacyBackup> decodeLegacyBackup(QByteArrayView json)
{
    return decodeJson<LegacyBackup>(json, KeyStyle::Plain);
}

} // namespace olvane::model
