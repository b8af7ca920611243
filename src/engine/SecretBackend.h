#pragma once

#include <QMap>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace olvane::engine {

// Whether a store kept a value, and when it did not, why, in words that finish "…: <why>"
// ("the keyring is locked").
struct StoreResult {
    bool kept = true;
    QString why;

    static StoreResult refused(QString why) { return {false, std::move(why)}; }
};

// Where credentials are kept. Values never reach a log.
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;
    // The stored value, or nullopt when the key holds nothing or cannot be read.
    virtual std::optional<QString> load(const QString &key) = 0;
    // An empty value removes the key.
    virtual StoreResult store(const QString &key, const QString &value) = 0;
};

// The freedesktop Secret Service, through libsecret's synchronous calls.
class SecretServiceBackend final : public SecretBackend
{
public:
    SecretServiceBackend();

    std::optional<QString> load(const QString &key) override;
    StoreResult store(const QString &key, const QString &value) override;

    // Whether a Secret Service answers on the session bus, asked on a private connection and
    // given up after `bound` so a silent bus cannot stall the caller.
    static bool isAvailable(std::chrono::milliseconds bound);
};

// A JSON object in a file only the user can read, for sessions without a Secret Service.
class SecretFileBackend final : public SecretBackend
{
public:
    explicit SecretFileBackend(QString path);

    std::optional<QString> load(const QString &key) override;
    StoreResult store(const QString &key, const QString &value) override;

private:
    void ensureLoaded();
    bool save(const QMap<QString, QString> &values) const;

    QString m_path;
    QMap<QString, QString> m_values;
    bool m_loaded = false;
    bool m_writable = true;
};

// The backend for this session: OLVANE_SECRET_BACKEND=file (or =secret-service) forces one,
// otherwise the Secret Service when it answers within the bound, else the file under the
// application's data folder.
std::unique_ptr<SecretBackend> chooseSecretBackend(std::chrono::milliseconds probeBound);

// The fallback file's location.
QString secretFilePath();

} // namespace olvane::engine
