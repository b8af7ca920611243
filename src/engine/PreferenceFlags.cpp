/*
 * Keeps yes/no preferences in the plain settings; each write emits PreferenceNotifier's changed
 * signal, even when the value stays the same.
 */
#include "engine/PreferenceFlags.h"

#include "engine/PreferenceNotifier.h"

#include <QSettings>

namespace olvane::engine {

bool readFlag(const QString &key)
{
    return QSettings().value(key, false).toBool();
}

void writeFlag(const QString &key, bool value)
{
    QSettings().setValue(key, value);
    Q_EMIT PreferenceNotifier::instance()->changed(key);
}

} // namespace olvane::engine
