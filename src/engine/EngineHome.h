#pragma once

#include "engine/config/PatchError.h"

#include <QString>
#include <optional>

namespace olvane::engine {

// The engine's data folder (~/.olvane, or ~/.olvane-enterprise in the enterprise build):
// its paths, the first-run preparation of its configuration and the engine's admin key.
class EngineHome
{
public:
    // Paths are taken from the home folder and the build flavour; homePath is for tests.
    explicit EngineHome(const QString &homePath = QString());

    QString olvaneDir() const { return m_olvaneDir; }
    QString configPath() const { return m_configPath; }
    QString serverLogPath() const { return m_serverLogPath; }
    // The engine executable: olvane-server beside our executable, else the legacy name there.
    QString serverBinaryPath() const { return m_serverBinaryPath; }

    // Prepares the folder, configuration and admin key; true when config.toml did not exist.
    // Never fails: what it could not do is told by the problems below. At every call, a key that
    // config.toml's first [auth] table lacks is written there (a key the table holds is never
    // replaced). Every write of config.toml leaves it 0600, as it holds the admin key. clientKey
    // is the key the client already sends this engine: when neither [auth] nor .admin_token holds
    // a key, it is the one written, and a new key is made only without it.
    bool prepareFirstRun(const std::optional<QString> &clientKey = std::nullopt);

    QString adminToken() const { return m_adminToken; }
    // The admin_key of config.toml's first [auth] table after the last prepareFirstRun(); none
    // when the file holds none or could not be read.
    std::optional<QString> configAdminKey() const { return m_configAdminKey; }
    // Why the last prepareFirstRun() could not put the admin key into config.toml: [auth] is
    // written in a form a line edit cannot change safely, or the file could not be written.
    std::optional<PatchError> adminKeyRefusal() const { return m_adminKeyRefusal; }
    // That refusal for the user (and server.log): the engine will refuse our requests until the
    // file holds the key, what to change in which file, and where the key is.
    std::optional<QString> adminKeyProblem() const;
    // When config.toml's [auth] holds another admin key than keyInUse, the one Olvane sends: that,
    // for the user, with what to change. None when the file holds keyInUse or no key was read.
    std::optional<QString> adminKeyMismatch(const QString &keyInUse) const;

    // Set by prepareFirstRun() (and written to server.log) when config.toml exists but cannot
    // be read or is not UTF-8 text: one sentence that says so.
    std::optional<QString> configProblem() const { return m_configProblem; }

private:
    QString defaultConfig() const;
    void fixRelativeStoragePaths() const;
    std::optional<QString> parseAdminKey() const;
    std::optional<QString> readAdminTokenFile() const;
    SaveResult injectAdminKey(const QString &key) const;
    QString adminTokenFilePath() const;

    QString m_olvaneDir;
    QString m_configPath;
    QString m_serverLogPath;
    QString m_serverBinaryPath;
    QString m_adminToken;
    std::optional<QString> m_configAdminKey;
    std::optional<PatchError> m_adminKeyRefusal;
    bool m_adminTokenFileWritten = true; // .admin_token holds adminToken()
    std::optional<QString> m_configProblem;
};

} // namespace olvane::engine
