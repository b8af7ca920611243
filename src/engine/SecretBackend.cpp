/*
 * Keeps credentials either in the freedesktop Secret Service through libsecret or in a JSON file,
 * behind one load and store interface. chooseSecretBackend picks one per session: an environment
 * variable can force a backend; otherwise isAvailable asks the Secret Service on a private bus
 * connection from a detached thread and gives up after the bound, falling back to the file. The
 * Secret Service backend tells entries apart by a single "key" attribute of one schema. The file
 * backend reads its file on first use, keeps the values in memory and rewrites the whole file on
 * each store, updating memory only after the write succeeds.
 */
#include "engine/SecretBackend.h"

#include "engine/SafeFile.h"

// GLib uses "signals" as a member name, which Qt's keyword macro would rewrite.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace olvane::engine {

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "olvane.secrets")

const SecretSchema *preferenceSchema()
{
    // Built once on first call; the attributes after index 0 stay zeroed by the
    // value-initialisation, which ends the attribute list libsecret reads.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.olvane.desktop.Preference";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The session bus address without letting GDBus autolaunch a bus of its own.
QByteArray sessionBusAddress()
{
    // An address already in the environment is used as it is; otherwise the socket at
    // $XDG_RUNTIME_DIR/bus. An empty result, when neither exists, makes isAvailable answer false
    // without connecting.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty() || !QFileInfo::exists(runtimeDir + QLatin1String("/bus")))
        return QByteArray();
    // Escaped as a D-Bus address value, so a path holding characters special to addresses still
    // forms a valid unix:path= address; GLib allocates the escaped copy, freed right after.
    gchar *escaped = g_dbus_address_escape_value(QFile::encodeName(runtimeDir + QLatin1String("/bus")).constData());
    const QByteArray result = QByteArrayLiteral("unix:path=") + escaped;
    g_free(escaped);
    return result;
}

// State shared by isAvailable and its detached thread, held through shared_ptr so whichever side
// finishes last frees it; the mutex guards done and answered.
struct Probe {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool answered = false;
    // Cancelled by isAvailable when it stops waiting, which aborts this thread's connect or call.
    GCancellable *cancellable = g_cancellable_new();
    ~Probe() { g_object_unref(cancellable); }
};

void runProbe(const std::shared_ptr<Probe> &probe, const QByteArray &address, int timeoutMs)
{
    GError *error = nullptr;
    bool answered = false;
    // A new connection of its own, closed and released below, separate from the shared session-bus
    // connection that libsecret uses.
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, probe->cancellable, &error);
    if (bus) {
        // Reading the Collections property succeeds only when something owns
        // org.freedesktop.secrets and answers within the timeout; only whether a reply came
        // counts, not its content.
        GVariant *reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Service", "Collections"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, timeoutMs, probe->cancellable, &error);
        answered = reply != nullptr;
        if (reply)
            g_variant_unref(reply);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    // Covers a failed connect as well as a failed call; nothing happens when no error was set.
    g_clear_error(&error);
    {
        const std::lock_guard lock(probe->mutex);
        probe->done = true;
        probe->answered = answered;
    }
    // Notified after the lock is released, so the woken waiter can take it at once.
    probe->finished.notify_all();
}

} // namespace

SecretServiceBackend::SecretServiceBackend()
{
    // GLib ends the process when its shared session-bus connection closes; losing the bus must
    // only cost the credentials, not the application.
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
}

std::optional<QString> SecretServiceBackend::load(const QString &key)
{
    GError *error = nullptr;
    // A null result without an error means the key holds nothing; with an error, it is logged with
    // the key only, and both cases give nullopt.
    gchar *secret = secret_password_lookup_sync(preferenceSchema(), nullptr, &error, "key", key.toUtf8().constData(), nullptr);
    if (error) {
        qCWarning(lcSecrets) << "The Secret Service could not read" << key << ":" << error->message;
        g_error_free(error);
    }
    if (!secret)
        return std::nullopt;
    const QString value = QString::fromUtf8(secret);
    secret_password_free(secret);
    return value;
}

StoreResult SecretServiceBackend::store(const QString &key, const QString &value)
{
    GError *error = nullptr;
    const QByteArray keyUtf8 = key.toUtf8();
    // An empty value deletes the item matching the key attribute instead of storing an empty
    // secret, as the file backend removes the key.
    if (value.isEmpty()) {
        secret_password_clear_sync(preferenceSchema(), nullptr, &error, "key", keyUtf8.constData(), nullptr);
    } else {
        // The label is what keyring tools display; lookups match only the "key" attribute.
        const QByteArray label = QByteArrayLiteral("Olvane: ") + keyUtf8;
        secret_password_store_sync(preferenceSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                   value.toUtf8().constData(), nullptr, &error, "key", keyUtf8.constData(), nullptr);
    }
    if (!error)
        return {};
    qCWarning(lcSecrets) << "The Secret Service could not store" << key << ":" << error->message;
    // A locked keyring gets its own wording; any other error carries libsecret's message in
    // parentheses.
    const bool locked = g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    if (locked)
        return StoreResult::refused(QStringLiteral("the keyring is locked"));
    return StoreResult::refused(QStringLiteral("the keyring refused it (%1)").arg(message));
}

bool SecretServiceBackend::isAvailable(std::chrono::milliseconds bound)
{
    const QByteArray address = sessionBusAddress();
    if (address.isEmpty())
        return false;
    auto probe = std::make_shared<Probe>();
    // The probe thread is left behind when the bus does not answer in time; cancelling lets it end.
    std::thread(runProbe, probe, address, int(bound.count())).detach();
    std::unique_lock lock(probe->mutex);
    // The predicate covers a thread that finished before the wait began and spurious wake-ups;
    // false means the bound passed with done still false.
    if (!probe->finished.wait_for(lock, bound, [&probe] { return probe->done; })) {
        g_cancellable_cancel(probe->cancellable);
        return false;
    }
    // Read under the lock that the thread held while setting it.
    return probe->answered;
}

SecretFileBackend::SecretFileBackend(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> SecretFileBackend::load(const QString &key)
{
    ensureLoaded();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

StoreResult SecretFileBackend::store(const QString &key, const QString &value)
{
    ensureLoaded();
    // The same refusal serves an unwritable store and a failed save; its wording depends on
    // whether there is a path at all.
    const StoreResult unwritable = StoreResult::refused(m_path.isEmpty() ? QStringLiteral("there is no folder for the credentials file")
                                                                         : QStringLiteral("%1 cannot be written").arg(m_path));
    if (!m_writable)
        return unwritable;
    // A copy is changed and saved, so a failed save leaves m_values matching the file last
    // written.
    QMap<QString, QString> values = m_values;
    if (value.isEmpty())
        values.remove(key);
    else
        values.insert(key, value);
    if (!save(values))
        return unwritable;
    m_values = values;
    return {};
}

void SecretFileBackend::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set first, so none of the failure paths below is retried on later calls.
    m_loaded = true;
    if (m_path.isEmpty()) {
        m_writable = false;
        return;
    }
    // A missing file is no error: the values stay empty, the backend stays writable and the first
    // store creates the file.
    if (!QFileInfo::exists(m_path))
        return;
    const std::optional<QByteArray> bytes = readFileBytes(m_path);
    if (!bytes) {
        qCWarning(lcSecrets) << "Cannot read the credentials file" << m_path << "; credentials are not saved this session";
        m_writable = false;
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // A damaged store is set aside, never overwritten, so nothing in it is lost.
        const QString aside = m_path + QLatin1String(".damaged-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        // The new name adds ".damaged-" and the UTC time as yyyyMMdd-hhmmss, so the next store
        // writes a fresh file in its place.
        if (QFile::rename(m_path, aside)) {
            qCWarning(lcSecrets) << "The credentials file was damaged and has been moved to" << aside;
        } else {
            qCWarning(lcSecrets) << "The credentials file" << m_path << "is damaged and cannot be moved aside";
            // The damaged file is still in place, so writing is refused for the session rather
            // than replacing it.
            m_writable = false;
        }
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Non-string and empty values are dropped, keeping the rule that an empty value means the
        // key is absent.
        if (it.value().isString() && !it.value().toString().isEmpty())
            m_values.insert(it.key(), it.value().toString());
    }
}

bool SecretFileBackend::save(const QMap<QString, QString> &values) const
{
    // The parent folder is created with private permissions first; if that fails, the store is
    // refused.
    if (!makePrivateFolder(QFileInfo(m_path).absolutePath()))
        return false;
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    return writeSecretFile(m_path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString secretFilePath()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With no writable data location the path is empty, which ensureLoaded turns into a backend
    // that refuses every store.
    if (dataDir.isEmpty())
        return QString();
    return dataDir + QLatin1String("/secrets/credentials.json");
}

std::unique_ptr<SecretBackend> chooseSecretBackend(std::chrono::milliseconds probeBound)
{
    const QByteArray forced = qgetenv("OLVANE_SECRET_BACKEND");
    if (forced == "file")
        return std::make_unique<SecretFileBackend>(secretFilePath());
    // Forcing the Secret Service skips the probe; any other value of the variable, unknown ones
    // included, leads to the probe.
    if (forced == "secret-service" || SecretServiceBackend::isAvailable(probeBound)) {
        qCInfo(lcSecrets) << "Credentials are kept in the Secret Service";
        return std::make_unique<SecretServiceBackend>();
    }
    qCInfo(lcSecrets) << "No Secret Service answered; credentials are kept in" << secretFilePath();
    return std::make_unique<SecretFileBackend>(secretFilePath());
}

} // namespace olvane::engine
