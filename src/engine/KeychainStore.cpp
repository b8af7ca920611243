#include "engine/KeychainStore.h"

#include <QSettings>

namespace olvane::engine {

bool KeychainStore::isSecretKey(const QString &key)
{
    return key.startsWith(QLatin1String("olvane.secret."));
}

std::optional<QString> KeychainStore::getPref(const QString &key)
{
    const QString value = QSettings().value(key).toString();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void KeychainStore::setPref(const QString &key, const QString &value)
{
    QSettings settings;
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

} // namespace olvane::engine
