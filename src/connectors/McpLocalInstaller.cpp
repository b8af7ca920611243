/*
 * Connects, grades and disconnects the engine's entry in each supported client's configuration
 * file. Every operation looks the client up by app id in clientSpecs, reads the file through
 * readConfigFile, and dispatches on its format. JSON formats go through JsonServersEntry, while
 * TOML and YAML text is decoded as strict UTF-8 and handed to CodexTomlEntry or HermesYamlEntry.
 * Writes go through commitEdit, which skips unchanged bytes, backs up an existing file and
 * replaces it atomically. Unreadable or malformed files are errors on install but are left alone
 * without error on uninstall.
 */
#include "connectors/McpLocalInstaller.h"

#include "connectors/CodexTomlEntry.h"
#include "connectors/ConfigFileIo.h"
#include "connectors/HermesYamlEntry.h"
#include "connectors/JsonServersEntry.h"
#include "engine/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace olvane::connectors {

namespace {

McpInstallerError cannotWrite(const QString &path, const QString &reason)
{
    return {McpInstallerError::Kind::CannotWriteConfig, path, reason};
}

QString untouchedReason(const ConfigFileContent &content)
{
    return QStringLiteral("the file cannot be read (%1), so Olvane leaves it untouched").arg(content.error);
}

// The decoder drops a leading byte order mark; a rewritten text file keeps it.
QByteArray byteOrderMark(const QByteArray &bytes)
{
    // Only the UTF-8 mark is kept; prepending it to the re-encoded text makes the written bytes
    // start the way the read bytes did.
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.left(3) : QByteArray();
}

// A member that is there with a value other than an object; null counts as absent.
bool holdsNonObject(const model::JsonValue &root, const QString &key)
{
    const model::JsonValue *member = root.find(key);
    // A null servers member does not block install; it is replaced by the servers object.
    return member && !member->isObject() && member->type() != model::JsonValue::Type::Null;
}

const QString NotUtf8Reason = QStringLiteral("the file is not UTF-8 text, so Olvane leaves it untouched");

// Backs up and replaces the file when its bytes change; *made (when given) says what was written.
std::optional<McpInstallerError> commitEdit(const QString &path, const ConfigFileContent &before, const QByteArray &after,
                                            std::optional<ConfigFileEdit> *made = nullptr)
{
    // Equal bytes on a file that was read mean nothing to do, and *made is left as the caller set
    // it. A missing file always gets written.
    if (before.state == ConfigFileContent::State::Read && before.bytes == after)
        return std::nullopt;
    // Creates the parent folder for a client whose config folder does not exist yet; a failure
    // here is reported through the write error that follows.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A backup is made only when the file existed; otherwise the recorded backup path is empty.
    const QString backup = before.exists() ? makeTimestampedBackup(path) : QString();
    const QString error = writeFileAtomically(path, after);
    if (!error.isEmpty())
        return cannotWrite(path, error);
    if (made)
        *made = ConfigFileEdit{path, before, after, backup};
    return std::nullopt;
}

QString statusFor(const ClientSpec &spec)
{
    // A client that is not installed never has its file read. A missing or unreadable file, or
    // non-UTF-8 TOML or YAML text, counts as installed but not configured.
    if (!spec.isInstalled)
        return McpStatus::NotInstalled;
    const ConfigFileContent content = readConfigFile(spec.configPath);
    if (content.state != ConfigFileContent::State::Read)
        return McpStatus::InstalledNotConfigured;
    if (spec.format == ConfigFormat::McpServers || spec.format == ConfigFormat::OpenCode)
        return JsonServersEntry::classify(content.bytes, spec.configKey);
    const auto text = engine::decodeUtf8Strict(content.bytes, engine::ByteOrderMark::Drop);
    if (!text)
        return McpStatus::InstalledNotConfigured;
    return spec.format == ConfigFormat::CodexToml ? CodexTomlEntry::classify(*text) : HermesYamlEntry::classify(*text);
}

std::optional<McpInstallerError> installJson(const ClientSpec &spec, const ConfigFileContent &content, const QString &binary,
                                             const QString &serverConfigPath, std::optional<ConfigFileEdit> *written)
{
    // An absent or whitespace-only file starts from an empty object, so the first install creates
    // a file holding only the servers member.
    model::JsonValue root = model::JsonValue::object();
    if (content.exists() && !content.bytes.trimmed().isEmpty()) {
        const auto parsed = model::parseJson(content.bytes);
        if (!parsed || !parsed->isObject())
            return cannotWrite(spec.configPath,
                               QStringLiteral("the file is not a valid JSON object, so Olvane leaves it untouched. "
                                              "Fix it or add the entry by hand"));
        root = *parsed;
    }
    // Replacing a non-object servers value would discard the user's data, so install refuses
    // instead.
    if (holdsNonObject(root, spec.configKey))
        return cannotWrite(spec.configPath, spec.configKey + QStringLiteral(" is not an object, so Olvane leaves it untouched. "
                                                                            "Fix it or add the entry by hand"));
    JsonServersEntry::install(root, spec.configKey, JsonServersEntry::entry(spec.format, binary, serverConfigPath));
    return commitEdit(spec.configPath, content, model::writeJson(root), written);
}

} // namespace

QString McpInstallerError::description() const
{
    switch (kind) {
    case Kind::UnknownAppId: return QStringLiteral("Unknown app id: ") + subject;
    case Kind::BinaryNotFound: return QStringLiteral("MCP binary not found at ") + subject + QStringLiteral(". Try reinstalling Olvane.");
    case Kind::CannotWriteConfig: return QStringLiteral("Could not write config at ") + subject + QStringLiteral(": ") + reason;
    }
    return QString();
}

McpLocalInstaller::McpLocalInstaller(ClientEnvironment env)
    : m_env(std::move(env))
{
}

QList<ClientSpec> McpLocalInstaller::specs() const
{
    return clientSpecs(m_env);
}

QString McpLocalInstaller::mcpBinaryPath() const
{
    return connectors::mcpBinaryPath(m_env);
}

QList<model::McpSetupClientStatus> McpLocalInstaller::detect(const QString &serverConfigPath) const
{
    // Statuses come from the entries alone; the server config path passed in is never compared
    // with them.
    Q_UNUSED(serverConfigPath) // entries are judged on their own content
    QList<model::McpSetupClientStatus> statuses;
    for (const ClientSpec &spec : specs()) {
        const QString status = statusFor(spec);
        // The boolean is true only for ConfiguredCorrectly, while the status word carries the
        // finer detail.
        statuses.append({spec.appId, spec.displayName, spec.isInstalled, status == McpStatus::ConfiguredCorrectly,
                         spec.configPath, status});
    }
    return statuses;
}

std::optional<ClientSpec> McpLocalInstaller::spec(const QString &appId) const
{
    // specs() rebuilds the list and checks disk and PATH again on every call; the first spec with
    // a matching id is returned.
    for (const ClientSpec &candidate : specs()) {
        if (candidate.appId == appId)
            return candidate;
    }
    return std::nullopt;
}

std::optional<McpInstallerError> McpLocalInstaller::install(const QString &appId, const QString &serverConfigPath,
                                                            std::optional<ConfigFileEdit> *written) const
{
    // Resetting first means a caller never sees an edit from an earlier call when this one fails
    // or changes nothing.
    if (written)
        written->reset();
    const auto client = spec(appId);
    if (!client)
        return McpInstallerError{McpInstallerError::Kind::UnknownAppId, appId, QString()};
    const QString binary = mcpBinaryPath();
    // The binary is checked before the config is read, so a missing binary reports BinaryNotFound
    // even when the config file is broken.
    if (!isExecutableFile(binary))
        return McpInstallerError{McpInstallerError::Kind::BinaryNotFound, binary, QString()};

    const QString &path = client->configPath;
    const ConfigFileContent content = readConfigFile(path);
    // Only an unreadable file stops here; a missing file goes on and is created.
    if (content.state == ConfigFileContent::State::Unreadable)
        return cannotWrite(path, untouchedReason(content));
    if (client->format == ConfigFormat::McpServers || client->format == ConfigFormat::OpenCode)
        return installJson(*client, content, binary, serverConfigPath, written);

    const auto text = engine::decodeUtf8Strict(content.bytes, engine::ByteOrderMark::Drop);
    if (!text)
        return cannotWrite(path, NotUtf8Reason);
    // The mark is taken from the raw bytes because the decoder above dropped it from the text.
    const QByteArray bom = byteOrderMark(content.bytes);
    QString error;
    const QString updated = client->format == ConfigFormat::CodexToml
        ? CodexTomlEntry::installed(*text, binary, serverConfigPath, &error)
        : HermesYamlEntry::installed(*text, path, binary, serverConfigPath, &error);
    // A non-empty error from the TOML or YAML editor means it refused the text, and nothing is
    // written.
    if (!error.isEmpty())
        return cannotWrite(path, error);
    return commitEdit(path, content, bom + updated.toUtf8(), written);
}

std::optional<McpInstallerError> McpLocalInstaller::uninstall(const QString &appId) const
{
    const auto client = spec(appId);
    if (!client)
        return McpInstallerError{McpInstallerError::Kind::UnknownAppId, appId, QString()};
    const QString &path = client->configPath;
    const ConfigFileContent content = readConfigFile(path);
    // A missing or unreadable file has nothing to remove, so this counts as success.
    if (content.state != ConfigFileContent::State::Read)
        return std::nullopt;

    if (client->format == ConfigFormat::McpServers || client->format == ConfigFormat::OpenCode) {
        auto root = model::parseJson(content.bytes);
        if (!root || !root->isObject())
            return std::nullopt;
        // Malformed files are left alone, and uninstall still reports success for them.
        if (holdsNonObject(*root, client->configKey))
            return std::nullopt;
        // Remove always writes the servers member back, so a file without one gains an empty
        // object and is rewritten.
        JsonServersEntry::remove(*root, client->configKey);
        return commitEdit(path, content, model::writeJson(*root));
    }

    const auto text = engine::decodeUtf8Strict(content.bytes, engine::ByteOrderMark::Drop);
    if (!text)
        return std::nullopt;
    bool found = false;
    QString updated;
    if (client->format == ConfigFormat::CodexToml) {
        const StrippedLines stripped = CodexTomlEntry::stripping(engine::splitTextLines(*text));
        found = stripped.found;
        updated = engine::joinTextLines(stripped.remaining);
    } else {
        updated = HermesYamlEntry::removed(*text, &found);
    }
    // The TOML and YAML paths write only when an entry was found, unlike the JSON path above.
    if (!found)
        return std::nullopt;
    // No edit pointer is passed, so uninstall does not report what it wrote.
    return commitEdit(path, content, byteOrderMark(content.bytes) + updated.toUtf8());
}

} // namespace olvane::connectors
