/*
 * Describes the eight supported AI clients for the current environment and grades the command an
 * entry names. clientSpecs builds each ClientSpec from ClientEnvironment paths, a config key, a
 * format and an installed flag. That flag comes from desktop entries, PATH, or whether the
 * client's config folder exists, and the order of appends is the display order. mcpBinaryPath
 * picks the executable that new entries point to, while isOutdatedCommand and statusForCommandPath
 * supply the last steps of JSON entry grading.
 */
#include "connectors/McpClientCatalogue.h"

#include <QDir>
#include <QFileInfo>

namespace olvane::connectors {

namespace {

bool folderExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool parentFolderExists(const QString &file)
{
    return folderExists(QFileInfo(file).absolutePath());
}

// A desktop entry with any of the ids, or the executable on PATH, counts as installed.
bool desktopAppInstalled(const ClientEnvironment &env, const QStringList &desktopIds, const QString &executable)
{
    return env.desktopEntryInstalled(desktopIds) || env.executableOnPath(executable);
}

} // namespace

QList<ClientSpec> clientSpecs(const ClientEnvironment &env)
{
    QList<ClientSpec> specs;
    const QString mcpServers = QStringLiteral("mcpServers");
    const QString mcpServersSnake = QStringLiteral("mcp_servers");

    const QString claudeDesktop = env.configFile(QStringLiteral("Claude/claude_desktop_config.json"));
    specs.append({QStringLiteral("claude-desktop"), QStringLiteral("Claude Desktop"), claudeDesktop, mcpServers,
                  ConfigFormat::McpServers,
                  desktopAppInstalled(env, {QStringLiteral("claude"), QStringLiteral("claude-desktop")},
                                      QStringLiteral("claude-desktop"))});

    const QString codex = env.homeFile(QStringLiteral(".codex/config.toml"));
    // Codex counts as installed through the ChatGPT desktop app, an existing ~/.codex folder, or a
    // PATH containing "codex".
    specs.append({QStringLiteral("codex"), QStringLiteral("ChatGPT"), codex, mcpServersSnake, ConfigFormat::CodexToml,
                  desktopAppInstalled(env, {QStringLiteral("chatgpt")}, QStringLiteral("chatgpt"))
                      || parentFolderExists(codex) || env.pathContains(QStringLiteral("codex"))});

    const QString claudeCode = env.homeFile(QStringLiteral(".claude/mcp_servers.json"));
    specs.append({QStringLiteral("claude-code"), QStringLiteral("Claude Code"), claudeCode, mcpServers,
                  ConfigFormat::McpServers, parentFolderExists(claudeCode) || env.pathContains(QStringLiteral("claude"))});

    const QString cursor = env.homeFile(QStringLiteral(".cursor/mcp.json"));
    specs.append({QStringLiteral("cursor"), QStringLiteral("Cursor"), cursor, mcpServers, ConfigFormat::McpServers,
                  desktopAppInstalled(env, {QStringLiteral("cursor")}, QStringLiteral("cursor"))
                      || parentFolderExists(cursor)});

    // Hermes tests the .hermes folder itself, which is also its config file's parent folder.
    specs.append({QStringLiteral("hermes"), QStringLiteral("Hermes"), env.homeFile(QStringLiteral(".hermes/config.yaml")),
                  mcpServersSnake, ConfigFormat::HermesYaml,
                  folderExists(env.homeFile(QStringLiteral(".hermes"))) || env.pathContains(QStringLiteral("hermes"))});

    const QString openCode = env.homeFile(QStringLiteral(".config/opencode/config.json"));
    specs.append({QStringLiteral("opencode"), QStringLiteral("OpenCode"), openCode, mcpServersSnake, ConfigFormat::OpenCode,
                  parentFolderExists(openCode) || env.pathContains(QStringLiteral("opencode"))});

    // The config file lives inside the extensions folder, so that folder's existence alone decides
    // the installed flag.
    const QString raycastFolder = env.configFile(QStringLiteral("com.raycast.macos/extensions"));
    specs.append({QStringLiteral("raycast"), QStringLiteral("Raycast"), QDir(raycastFolder).filePath(QStringLiteral("mcp.json")),
                  mcpServers, ConfigFormat::McpServers, folderExists(raycastFolder)});

    const QString windsurf = env.configFile(QStringLiteral("Windsurf/User/globalStorage/windsurf.mcp/mcp.json"));
    specs.append({QStringLiteral("windsurf"), QStringLiteral("Windsurf"), windsurf, mcpServers, ConfigFormat::McpServers,
                  parentFolderExists(windsurf)});
    return specs;
}

QString mcpBinaryPath(const ClientEnvironment &env)
{
    // A found executable wins. Otherwise the path is built next to the running program, or in the
    // install bin folder when the program's own path is empty, and the file may not exist.
    const QString found = env.findOwnExecutable({QStringLiteral("olvane-mcp"), QStringLiteral("tavrisa-mcp-stdio")});
    if (!found.isEmpty())
        return found;
    const QString folder = env.executablePath.isEmpty() ? env.installBinDir : env.executableDir();
    return QDir(folder).filePath(QStringLiteral("olvane-mcp"));
}

bool isOutdatedCommand(const QString &command)
{
    // Only the last '/'-separated part is compared, with every ".exe" removed, so
    // "/opt/bin/tavrisa-mcp.exe" becomes "tavrisa-mcp" and is outdated.
    QString name = command.section(QLatin1Char('/'), -1);
    name.remove(QStringLiteral(".exe"));
    return name == QLatin1String("tavrisa-mcp") || name == QLatin1String("olvane-server");
}

QString statusForCommandPath(const QString &command)
{
    // A command without '/' is accepted as correct with no check on disk; a path is correct only
    // when a file exists there.
    if (!command.contains(QLatin1Char('/')))
        return McpStatus::ConfiguredCorrectly;
    return QFileInfo::exists(command) ? McpStatus::ConfiguredCorrectly : McpStatus::ConfiguredWrongPath;
}

} // namespace olvane::connectors
