#include "connectors/JsonServersEntry.h"

namespace olvane::connectors::JsonServersEntry {

namespace {

const QString Olvane = QStringLiteral("Olvane");
const QString LowerOlvane = QStringLiteral("olvane");

JsonValue serversOf(const JsonValue &root, const QString &configKey)
{
    const JsonValue *servers = root.find(configKey);
    return servers && servers->isObject() ? *servers : JsonValue::object();
}

} // namespace

JsonValue entry(ConfigFormat format, const QString &binary, const QString &serverConfigPath)
{
    const JsonValue args = JsonValue::array({JsonValue::string(QStringLiteral("--config")), JsonValue::string(serverConfigPath)});
    if (format == ConfigFormat::OpenCode)
        return JsonValue::object({{QStringLiteral("type"), JsonValue::string(QStringLiteral("stdio"))},
                                  {QStringLiteral("command"), JsonValue::string(binary)},
                                  {QStringLiteral("args"), args}});
    return JsonValue::object({{QStringLiteral("command"), JsonValue::string(binary)},
                              {QStringLiteral("args"), args},
                              {QStringLiteral("env"), JsonValue::object()}});
}

QString classify(const QByteArray &bytes, const QString &configKey)
{
    const auto root = parseJson(bytes);
    if (!root || !root->isObject())
        return McpStatus::InstalledNotConfigured;
    const JsonValue *servers = root->find(configKey);
    if (!servers || !servers->isObject())
        return McpStatus::InstalledNotConfigured;
    const JsonValue *entry = servers->contains(Olvane) ? servers->find(Olvane) : servers->find(LowerOlvane);
    if (!entry || !entry->isObject())
        return McpStatus::InstalledNotConfigured;
    const JsonValue *command = entry->find(QStringLiteral("command"));
    if (!command || !command->isString())
        return McpStatus::InstalledNotConfigured;
    if (isOutdatedCommand(command->text()))
        return McpStatus::ConfiguredOldVersion;
    const JsonValue *args = entry->find(QStringLiteral("args"));
    QStringList arguments;
    if (args && args->isArrayOfStrings()) {
        for (const JsonValue &arg : args->items())
            arguments.append(arg.text());
    }
    const qsizetype flag = arguments.indexOf(QStringLiteral("--config"));
    if (flag < 0 || flag + 1 >= arguments.size())
        return McpStatus::ConfiguredOldVersion;
    if (!arguments.at(flag + 1).startsWith(QLatin1Char('/')))
        return McpStatus::ConfiguredWrongPath;
    return statusForCommandPath(command->text());
}

void install(JsonValue &root, const QString &configKey, const JsonValue &entry)
{
    JsonValue servers = serversOf(root, configKey);
    if (!servers.contains(Olvane))
        servers.rename(LowerOlvane, Olvane);
    servers.remove(LowerOlvane);
    servers.set(Olvane, entry);
    root.set(configKey, servers);
}

void remove(JsonValue &root, const QString &configKey)
{
    JsonValue servers = serversOf(root, configKey);
    servers.remove(Olvane);
    servers.remove(LowerOlvane);
    root.set(configKey, servers);
}

} // namespace olvane::connectors::JsonServersEntry
