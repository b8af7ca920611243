#pragma once

#include "connectors/ClientEnvironment.h"

#include <QList>
#include <QString>

namespace olvane::connectors {

enum class ConfigFormat { McpServers, OpenCode, CodexToml, HermesYaml };

// One AI client we can connect to the engine.
struct ClientSpec {
    QString appId;
    QString displayName;
    QString configPath; // absolute
    QString configKey;
    ConfigFormat format = ConfigFormat::McpServers;
    bool isInstalled = false;
};

namespace McpStatus {
inline const QString NotInstalled = QStringLiteral("notinstalled");
inline const QString InstalledNotConfigured = QStringLiteral("installednotconfigured");
inline const QString ConfiguredOldVersion = QStringLiteral("configuredoldversion");
inline const QString ConfiguredWrongPath = QStringLiteral("configuredwrongpath");
inline const QString ConfiguredCorrectly = QStringLiteral("configuredcorrectly");
} // namespace McpStatus

// The eight supported clients, in display order, with the installed flag of this moment.
QList<ClientSpec> clientSpecs(const ClientEnvironment &env);

// The olvane-mcp executable that entries point to (it may not exist; installs check).
QString mcpBinaryPath(const ClientEnvironment &env);

// An entry naming a program that was renamed since ("tavrisa-mcp", "olvane-server", ".exe" ignored).
bool isOutdatedCommand(const QString &command);

// A bare program name is trusted; a path must exist.
QString statusForCommandPath(const QString &command);

} // namespace olvane::connectors
