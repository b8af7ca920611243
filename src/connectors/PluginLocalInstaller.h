#pragma once

#include "connectors/ClientEnvironment.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace olvane::connectors {

struct PluginInstallError {
    enum class Kind { CliNotFound, ExportFailed, CopyFailed, RegisterFailed, RemoveFailed };
    Kind kind = Kind::ExportFailed;
    QString detail; // the helper's path, or the reason (after the file's path where a file is at fault)

    QString description() const;
};

// Installs the engine's plugin package for Codex (registered in the user's plugin marketplace)
// and Cursor: olvane-cli exports it into a temporary folder, we copy it into the client's folder.
// An install that fails leaves the earlier package and the marketplace as they were. Other app
// ids are ignored.
class PluginLocalInstaller
{
public:
    explicit PluginLocalInstaller(ClientEnvironment env = ClientEnvironment::fromSystem(), QString tempDir = QString());

    void setExportTimeLimit(std::chrono::milliseconds limit) { m_exportTimeLimit = limit; }

    // The installer may be destroyed while these run: they keep copies of what they need.
    QCoro::Task<std::optional<PluginInstallError>> install(QString appId, QString serverConfigPath) const;
    QCoro::Task<std::optional<PluginInstallError>> installPlugin(QString destination, bool marketplace,
                                                                 QString serverConfigPath) const;
    // Removes the package (and the Codex marketplace entry); says what could not be removed.
    std::optional<PluginInstallError> uninstall(const QString &appId) const;

    // Edit ~/.agents/plugins/marketplace.json; a file we do not understand is left alone.
    // The reason when the file does not list our plugin afterwards.
    std::optional<QString> writeMarketplaceEntry() const;
    // The reason when the file held our entry and could not be rewritten without it.
    std::optional<QString> removeMarketplaceEntry() const;

    QString marketplacePath() const;
    // The package folder of a client, nothing for clients without a package.
    std::optional<QString> destinationFor(const QString &appId) const;

private:
    ClientEnvironment m_env;
    QString m_tempDir;
    std::chrono::milliseconds m_exportTimeLimit = std::chrono::minutes(2);
};

} // namespace olvane::connectors
