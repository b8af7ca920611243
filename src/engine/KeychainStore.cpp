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
        if (!plain.isEmpty() && !nonEmpty(backend.load(key).value_or(QString())) && !backend.store(key, plain)) {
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

// Returns whether the stored value changed.
bool setSecret(const QString &key, const QString &value)
{
    SecretState &state = secretState();
    const QMutexLocker lock(&state.mutex);
    const std::optional<QString> newValue = nonEmpty(value);
    if (cachedSecret(state, key) == newValue)
        return false;
    // The session keeps what the user set even when the store refused it.
    if (!state.backend->store(key, value))
        qCWarning(lcPreferences) << "Could not save" << key << "; it is kept for this session only";
    state.cache.insert(key, newValue);
    return true;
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

void KeychainStore::setPref(const QString &key, const QString &value)
{
    const bool changed = isSecretKey(key) ? setSecret(key, value) : setPlain(key, value);
    if (changed)
        Q_EMIT PreferenceNotifier::instance()->changed(key);
}

void KeychainStore::resetForTesting(std::chrono::milliseconds probeBound)
{
    SecretState &state = secretState();
    const QMutexLocker lock(&state.mutex);
    state.backend.reset();
    state.cache.clear();
    state.probeBound = probeBound;
}

} // namespace olvane::engine
