#pragma once

#include <QString>
#include <optional>

namespace olvane::engine {

// The application's text preferences. Keys beginning with "olvane.secret." are credentials and
// live in the secret store; every other key is a plain preference. An empty value removes the
// key, and an empty stored value reads as absent.
class KeychainStore
{
public:
    static std::optional<QString> getPref(const QString &key);
    static void setPref(const QString &key, const QString &value);

    static bool isSecretKey(const QString &key);
};

} // namespace olvane::engine
