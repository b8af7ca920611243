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
    // Never fails: a file that cannot be written leaves the key in adminToken() only. Every
    // write of config.toml leaves it 0600, as it holds the admin key.
    bool prepareFirstRun();

    QString adminToken() const { return m_adminToken; }
    // Why the last prepareFirstRun() left a new admin key out of config.toml: [auth] is written
    // in a form a line edit cannot change safely, so the file was left as it was.
    std::optional<PatchError> adminKeyRefusal() const { return m_adminKeyRefusal; }
    // That refusal for the user (and server.log): the engine will refuse our requests until the
    // file holds the key, what to change in which file, and where the key is.
    std::optional<QString> adminKeyProblem() const;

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
    std::optional<PatchError> m_adminKeyRefusal;
    std::optional<QString> m_configProblem;
};

} // namespace olvane::engine
