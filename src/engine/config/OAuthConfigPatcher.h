#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QMetaType>

namespace olvane::engine {

struct OAuthSettings {
    bool enabled = false;
    QString issuer;
    qint64 accessTokenTtlSecs = 3600;
    qint64 codeTtlSecs = 600;
    QString signingKeySeedBase64; // read and written back, never created or shown
    QString consentUrl;
    bool operator==(const OAuthSettings &) const = default;
};

// The [oauth] table: OAuth for web assistants reaching the engine's /mcp endpoint from outside.
class OAuthConfigPatcher : public WholeTablePatcher<OAuthSettings>
{
};

template<>
const TableSchema<OAuthSettings> &WholeTablePatcher<OAuthSettings>::schema();

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::OAuthSettings)
