#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace olvane::engine {

// The application's text preferences. Keys beginning with "olvane.secret." are credentials and
// live in the secret store (the Secret Service, else a file only the user can read), cached in
// memory; every other key is a plain preference. An empty value removes the key, and an empty
// stored value reads as absent. Each change is announced by PreferenceNotifier.
class KeychainStore
{
public:
    static std::optional<QString> getPref(const QString &key);
    static void setPref(const QString &key, const QString &value);

    static bool isSecretKey(const QString &key);

    // Tests: forget the cached credentials and the chosen secret store, so the next call chooses
    // again (waiting at most probeBound for a Secret Service) and moves plain credentials again.
    static void resetForTesting(std::chrono::milliseconds probeBound = std::chrono::seconds(2));
};

} // namespace olvane::engine
