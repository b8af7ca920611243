/*
 * Takes the application id from the OLVANE_APP_ID build macro unless a test has set an override,
 * which a function-local static holds for the whole process.
 */
#include "engine/BuildFlavour.h"

namespace olvane::engine {

namespace {
std::optional<QString> &applicationIdOverride()
{
    static std::optional<QString> id;
    return id;
}
} // namespace

QString applicationId()
{
    return applicationIdOverride().value_or(QStringLiteral(OLVANE_APP_ID));
}

bool isEnterpriseBuild()
{
    return applicationId().contains(QLatin1String("enterprise"), Qt::CaseInsensitive);
}

void setApplicationIdForTesting(std::optional<QString> id)
{
    applicationIdOverride() = std::move(id);
}

} // namespace olvane::engine
