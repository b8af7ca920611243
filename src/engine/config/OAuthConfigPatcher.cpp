/*
 * Defines the [oauth] table layout: one flag, then texts and integers in this order, each bound to
 * an OAuthSettings field.
 */
#include "engine/config/OAuthConfigPatcher.h"

namespace olvane::engine {

template<>
const TableSchema<OAuthSettings> &WholeTablePatcher<OAuthSettings>::schema()
{
    static const TableSchema<OAuthSettings> table = TableSchema<OAuthSettings>(QStringLiteral("[oauth]"))
        .flag(QStringLiteral("enabled"), &OAuthSettings::enabled)
        .text(QStringLiteral("issuer"), &OAuthSettings::issuer)
        .integer(QStringLiteral("access_token_ttl_secs"), &OAuthSettings::accessTokenTtlSecs)
        .integer(QStringLiteral("code_ttl_secs"), &OAuthSettings::codeTtlSecs)
        .text(QStringLiteral("signing_key_seed_base64"), &OAuthSettings::signingKeySeedBase64)
        .text(QStringLiteral("consent_url"), &OAuthSettings::consentUrl);
    return table;
}

} // namespace olvane::engine
