#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace olvane::engine {

// How a preference change was kept: for good, or, when the secret store refused a credential,
// in memory for this session only.
struct PrefWrite {
    // Empty when the value lasts; otherwise why it does not ("the keyring is locked").
    QString sessionOnlyBecause;

    bool lasts() const { return sessionOnlyBecause.isEmpty(); }
    // "<done> for this session only: <why>." ("Signed in … for this session only: the keyring is
    // locked."). Empty when the value lasts.
    QString sessionOnlySentence(const QString &done) const;
    // "Kept for this session only: the keyring is locked." Empty when the value lasts.
    QString sessionOnlyNotice() const { return sessionOnlySentence(QStringLiteral("Kept")); }
    // The first of two writes that did not last, else one that did.
    PrefWrite operator|(const PrefWrite &other) const { return lasts() ? other : *this; }
};

// The application's text preferences. Keys beginning with "olvane.secret." are credentials and
// live in the secret store (the Secret Service, else a file only the user can read), cached in
// memory; every other key is a plain preference. An empty value removes the key, and an empty
// stored value reads as absent. Each change is announced by PreferenceNotifier.
class KeychainStore
{
public:
    static std::optional<QString> getPref(const QString &key);
    // A credential the secret store refuses is still kept in memory for this session; the answer
    // says so, and a later write of the same value tries the store again.
    static PrefWrite setPref(const QString &key, const QString &value);

    static bool isSecretKey(const QString &key);

    // Tests: forget the cached credentials and the chosen secret store, so the next call chooses
    // again (waiting at most probeBound for a Secret Service) and moves plain credentials again.
    static void resetForTesting(std::chrono::milliseconds probeBound = std::chrono::seconds(2));
};

} // namespace olvane::engine
