#pragma once

#include "connectors/ClientEnvironment.h"
#include "connectors/ConfigFileIo.h"
#include "connectors/McpClientCatalogue.h"
#include "model/McpSetupClientStatus.h"

#include <optional>

namespace olvane::connectors {

struct McpInstallerError {
    enum class Kind { UnknownAppId, BinaryNotFound, CannotWriteConfig };
    Kind kind = Kind::CannotWriteConfig;
    QString subject; // the app id or the path
    QString reason;

    QString description() const;
};

// Connects the AI clients on this computer to the engine through their MCP configuration files:
// detects each client's engine entry, writes and removes it. Synchronous and stateless apart from
// the environment; a user's own content in those files is never lost.
class McpLocalInstaller
{
public:
    explicit McpLocalInstaller(ClientEnvironment env = ClientEnvironment::fromSystem());

    QList<ClientSpec> specs() const;
    QString mcpBinaryPath() const;

    // One status per client, in catalogue order. Only reads files.
    QList<model::McpSetupClientStatus> detect(const QString &serverConfigPath) const;

    // Writes or refreshes the engine entry; a file left unchanged is not rewritten or backed up.
    // *written (when given) is what it wrote, for a caller whose install fails at a later step.
    std::optional<McpInstallerError> install(const QString &appId, const QString &serverConfigPath,
                                             std::optional<ConfigFileEdit> *written = nullptr) const;
    // Removes the engine entry; a file without one is left alone.
    std::optional<McpInstallerError> uninstall(const QString &appId) const;

private:
    std::optional<ClientSpec> spec(const QString &appId) const;

    ClientEnvironment m_env;
};

} // namespace olvane::connectors
