#include "engine/KeychainStore.h"

#include "engine/PreferenceNotifier.h"
#include "engine/SecretBackend.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>

namespace olvane::engine {

namespace {

Q_LOGGING_CATEGORY(lcPreferences, "olvane.preferences")

std::optional<QString> nonEmpty(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// The secret store is chosen on first use, so a start-up that never needs a credential never
// waits for the session bus.
struct SecretState {
    QMutex mutex;
    std::unique_ptr<SecretBackend> backend;
    QHash<QString, std::optional<QString>> cache;
    // Credentials the store refused, with why: held in the cache for this session only.
    QHash<QString, QString> sessionOnly;
    std::chrono::milliseconds probeBound = std::chrono::seconds(2);
};

SecretState &secretState()
{
    static SecretState state;
    return state;
}

// Credentials that an earlier version kept in the plain preferences move to the secret store;
// a value already there wins. One that cannot be moved stays until the next start.
void movePlainCredentials(SecretBackend &backend)
{
    QSettings settings;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        if (!KeychainStore::isSecretKey(key))
            continue;
        const QString plain = settings.value(key).toString();
        if (!plain.isEmpty() && !nonEmpty(backend.load(key).value_or(QString())) && !backend.store(key, plain).kept) {
            qCWarning(lcPreferences) << "Could not move" << key << "out of the plain preferences";
            continue;
        }
        settings.remove(key);
    }
}

SecretBackend &readyBackend(SecretState &state)
{
    if (!state.backend) {
        state.backend = chooseSecretBackend(state.probeBound);
        movePlainCredentials(*state.backend);
    }
    return *state.backend;
}

std::optional<QString> cachedSecret(SecretState &state, const QString &key)
{
    SecretBackend &backend = readyBackend(state);
    const auto it = state.cache.constFind(key);
    if (it != state.cache.constEnd())
        return *it;
    const std::optional<QString> value = nonEmpty(backend.load(key).value_or(QString()));
    state.cache.insert(key, value);
    return value;
}

struct SecretChange {
    bool changed = false;
    PrefWrite write;
};

SecretChange setSecret(const QString &key, const QString &value)
{
    SecretState &state = secretState();
    const QMutexLocker lock(&state.mutex);
    const std::optional<QString> newValue = nonEmpty(value);
    const bool changed = cachedSecret(state, key) != newValue;
    // The same value again is stored again only when the store refused it before.
    if (!changed && !state.sessionOnly.contains(key))
        return {};
    // The session keeps what the user set even when the store refused it.
    const StoreResult stored = state.backend->store(key, value);
    state.cache.insert(key, newValue);
    if (stored.kept) {
        state.sessionOnly.remove(key);
        return {changed, {}};
    }
    qCWarning(lcPreferences) << "Could not save" << key << "; it is kept for this session only";
    state.sessionOnly.insert(key, stored.why);
    return {changed, PrefWrite{stored.why}};
}

bool setPlain(const QString &key, const QString &value)
{
    QSettings settings;
    const bool changed = nonEmpty(settings.value(key).toString()) != nonEmpty(value);
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
    return changed;
}

} // namespace

QString PrefWrite::sessionOnlySentence(const QString &done) const
{
    if (lasts())
        return QString();
    return QStringLiteral("%1 for this session only: %2.").arg(done, sessionOnlyBecause);
}

bool KeychainStore::isSecretKey(const QString &key)
{
    return key.startsWith(QLatin1String("olvane.secret."));
}

std::optional<QString> KeychainStore::getPref(const QString &key)
{
    if (isSecretKey(key)) {
        SecretState &state = secretState();
        const QMutexLocker lock(&state.mutex);
        return cachedSecret(state, key);
    }
    return nonEmpty(QSettings().value(key).toString());
}

PrefWrite KeychainStore::setPref(const QString &key, const QString &value)
{
    const SecretChange change = isSecretKey(key) ? setSecret(key, value) : SecretChange{setPlain(key, value), {}};
    if (change.changed)
        Q_EMIT PreferenceNotifier::instance()->changed(key);
    return change.write;
}

void KeychainStore::resetForTesting(std::chrono::milliseconds probeBound)
{
    SecretState &state = secretState();
    const QMutexLocker lock(&state.mutex);
    state.backend.reset();
    state.cache.clear();
    state.sessionOnly.clear();
    state.probeBound = probeBound;
}

} // namespace olvane::engine
