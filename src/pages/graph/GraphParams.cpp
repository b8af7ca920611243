/*
 * Turns the structural graph settings into a comparison key, and keeps one process-wide settings
 * store that signals on every change.
 */
#include "pages/graph/GraphParams.h"

namespace olvane::pages {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString GraphParams::structureKey() const
{
    const QChar bar = u'|';
    // Fields are joined by '|' in a fixed order. With the defaults and empty strings this gives
    // "true|true|||||350".
    return boolText(showRelations) + bar + boolText(showTags) + bar + spaceFilter + bar + typeFilter
        + bar + relationFilter + bar + search + bar + QString::number(maxNodes);
}

GraphParamsStore &GraphParamsStore::shared()
{
    // Created once (thread-safe static initialisation) and deliberately never released.
    static GraphParamsStore *const instance = new GraphParamsStore;
    return *instance;
}

void GraphParamsStore::setParams(const GraphParams &params)
{
    m_params = params;
    // Emits on every call, even when the new params equal the old ones.
    Q_EMIT paramsChanged();
}

} // namespace olvane::pages
