/*
 * Builds, grades, inserts and removes the engine's server entry inside a JSON client
 * configuration's servers object, where the entry is keyed "Olvane" and a lowercase "olvane" is
 * also recognised. classify parses raw bytes and walks root, servers object, entry, command and
 * args in turn, returning the first status word that applies. install and remove work on an
 * already parsed root and always write the servers object back under the config key, so a member
 * under that key that is not an object is replaced by an object.
 */
#include "connectors/JsonServersEntry.h"

namespace olvane::connectors::JsonServersEntry {

namespace {

const QString Olvane = QStringLiteral("Olvane");
const QString LowerOlvane = QStringLiteral("olvane");

// Returns a copy, so edits reach the root only through the root.set calls in install and remove; a
// missing or non-object member yields an empty object.
model::JsonValue serversOf(const model::JsonValue &root, const QString &configKey)
{
    const model::JsonValue *servers = root.find(configKey);
    return servers && servers->isObject() ? *servers : model::JsonValue::object();
}

} // namespace

// OpenCode entries carry "type": "stdio" and no "env"; every other format gets an empty "env"
// object. Both put the server config path right after "--config".
model::JsonValue entry(ConfigFormat format, const QString &binary, const QString &serverConfigPath)
{
    const model::JsonValue args = model::JsonValue::array({model::JsonValue::string(QStringLiteral("--config")), model::JsonValue::string(serverConfigPath)});
    if (format == ConfigFormat::OpenCode)
        return model::JsonValue::object({{QStringLiteral("type"), model::JsonValue::string(QStringLiteral("stdio"))},
                                  {QStringLiteral("command"), model::JsonValue::string(binary)},
                                  {QStringLiteral("args"), args}});
    return model::JsonValue::object({{QStringLiteral("command"), model::JsonValue::string(binary)},
                              {QStringLiteral("args"), args},
                              {QStringLiteral("env"), model::JsonValue::object()}});
}

QString classify(const QByteArray &bytes, const QString &configKey)
{
    const auto root = model::parseJson(bytes);
    if (!root || !root->isObject())
        return McpStatus::InstalledNotConfigured;
    const model::JsonValue *servers = root->find(configKey);
    if (!servers || !servers->isObject())
        return McpStatus::InstalledNotConfigured;
    // When both spellings are present, the capitalised key wins.
    const model::JsonValue *entry = servers->contains(Olvane) ? servers->find(Olvane) : servers->find(LowerOlvane);
    if (!entry || !entry->isObject())
        return McpStatus::InstalledNotConfigured;
    const model::JsonValue *command = entry->find(QStringLiteral("command"));
    if (!command || !command->isString())
        return McpStatus::InstalledNotConfigured;
    // Outdated program names are caught before args are read, so an old entry is reported as old
    // even when its arguments are fine.
    if (isOutdatedCommand(command->text()))
        return McpStatus::ConfiguredOldVersion;
    const model::JsonValue *args = entry->find(QStringLiteral("args"));
    QStringList arguments;
    // Args that are missing or not all strings leave the list empty, which then fails the --config
    // check below.
    if (args && args->isArrayOfStrings()) {
        for (const model::JsonValue &arg : args->items())
            arguments.append(arg.text());
    }
    // For example, ["--config"] gives flag 0 and size 1, so flag + 1 is out of range and the entry
    // is old; ["--config", "rel.toml"] passes here but fails the absolute-path test below.
    const qsizetype flag = arguments.indexOf(QStringLiteral("--config"));
    if (flag < 0 || flag + 1 >= arguments.size())
        return McpStatus::ConfiguredOldVersion;
    if (!arguments.at(flag + 1).startsWith(QLatin1Char('/')))
        return McpStatus::ConfiguredWrongPath;
    return statusForCommandPath(command->text());
}

void install(model::JsonValue &root, const QString &configKey, const model::JsonValue &entry)
{
    model::JsonValue servers = serversOf(root, configKey);
    // Renaming first lets the new value take the place of a lowercase entry; when "Olvane" already
    // exists, any "olvane" is dropped and "Olvane" is overwritten.
    if (!servers.contains(Olvane))
        servers.rename(LowerOlvane, Olvane);
    servers.remove(LowerOlvane);
    servers.set(Olvane, entry);
    root.set(configKey, servers);
}

void remove(model::JsonValue &root, const QString &configKey)
{
    model::JsonValue servers = serversOf(root, configKey);
    servers.remove(Olvane);
    servers.remove(LowerOlvane);
    root.set(configKey, servers);
}

} // namespace olvane::connectors::JsonServersEntry
