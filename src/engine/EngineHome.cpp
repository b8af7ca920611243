#include "engine/EngineHome.h"

#include "engine/BuildFlavour.h"
#include "engine/SafeFile.h"
#include "engine/ServerLog.h"
#include "engine/TomlText.h"
#include "engine/Trim.h"
#include "engine/config/ConfigFile.h"
#include "engine/config/TomlLineScanner.h"
#include "engine/config/TomlTableEditor.h"
#include "engine/config/TomlValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace olvane::engine {

namespace {

const auto adminKeyName = QLatin1String("admin_key");

bool isAuthHeader(const TomlLine &line)
{
    return line.kind == TomlLine::Kind::Header && !line.arrayOfTables && !line.unknownTable
        && line.table == QStringList{QStringLiteral("auth")};
}

// The text of a "name = value" line with a one-part key; no value for other lines and for
// values that go on below (a multi-line string or array is not a path or a key).
std::optional<QString> valueOfKey(const TomlLine &line, QLatin1String name)
{
    if (line.kind != TomlLine::Kind::KeyValue || !line.hasEquals || line.key != QStringList{name} || line.valueContinues)
        return std::nullopt;
    return tomlValueText(line.value);
}

// Why the configuration cannot be read as UTF-8 text, if it cannot.
std::optional<QString> readProblem(const QString &path)
{
    QString error;
    const std::optional<QByteArray> bytes = readFileBytes(path, &error);
    if (!bytes)
        return QStringLiteral("The configuration file %1 could not be read (%2), so its settings and admin key were not checked.")
            .arg(path, error);
    if (!decodeUtf8Strict(*bytes, ByteOrderMark::Keep))
        return QStringLiteral("The configuration file %1 is not UTF-8 text, so its settings and admin key were not checked.").arg(path);
    return std::nullopt;
}

QString generateHexToken(qsizetype bytes)
{
    std::vector<quint32> words(static_cast<size_t>((bytes + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray raw(reinterpret_cast<const char *>(words.data()), bytes);
    return QString::fromLatin1(raw.toHex());
}

// A key the client can send (no control characters) that reads back from .admin_token as it was
// written (which trims it).
bool isWritableKey(const QString &key)
{
    return !key.isEmpty() && key == trimmed(key, Trim::BlanksAndLineBreaks)
        && std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString keyLine(QLatin1String key, const QString &value)
{
    return key + QLatin1String(" = ") + tomlBasicString(value);
}

} // namespace

EngineHome::EngineHome(const QString &homePath)
{
    const QString home = homePath.isEmpty() ? QDir::homePath() : homePath;
    m_olvaneDir = QDir(home).filePath(isEnterpriseBuild() ? QStringLiteral(".olvane-enterprise") : QStringLiteral(".olvane"));
    m_configPath = QDir(m_olvaneDir).filePath(QStringLiteral("config.toml"));
    m_serverLogPath = QDir(m_olvaneDir).filePath(QStringLiteral("server.log"));

    const QDir appDir(QCoreApplication::applicationDirPath());
    const QFileInfo server(appDir.filePath(QStringLiteral("olvane-server")));
    m_serverBinaryPath = server.isFile() && server.isExecutable() ? server.filePath()
                                                                  : appDir.filePath(QStringLiteral("tavrisa-mcp"));
}

bool EngineHome::prepareFirstRun(const std::optional<QString> &clientKey)
{
    m_adminKeyRefusal.reset();
    m_configAdminKey.reset();
    m_adminTokenFileWritten = true;
    makePrivateFolder(m_olvaneDir);
    makePrivateFolder(QDir(m_olvaneDir).filePath(QStringLiteral("memory")));
    makePrivateFolder(QDir(m_olvaneDir).filePath(QStringLiteral("data")));

    const bool firstRun = !QFileInfo::exists(m_configPath);
    m_configProblem = firstRun ? std::nullopt : readProblem(m_configPath);
    if (m_configProblem)
        appendServerLogLine(m_serverLogPath, *m_configProblem);
    // The configuration will hold the admin key, so only its owner may read it.
    const bool configWritten = !firstRun || writeConfigFile(m_configPath, defaultConfig().toUtf8());

    fixRelativeStoragePaths();

    if (const std::optional<QString> key = parseAdminKey()) {
        m_adminToken = *key;
        m_configAdminKey = key;
        return firstRun;
    }

    QString key = readAdminTokenFile().value_or(QString());
    if (key.isEmpty()) {
        // A data folder removed or never written keeps the key the client already sends, or the
        // engine would refuse every request for a key we made.
        key = clientKey && isWritableKey(*clientKey) ? *clientKey : generateHexToken(24);
        m_adminTokenFileWritten = writeSecretFile(adminTokenFilePath(), key.toUtf8());
    }
    m_adminToken = key;
    // A file that exists but cannot be read is left alone; configProblem() says so.
    if (m_configProblem)
        return firstRun;
    // The engine reads its key only from the file: one the file lacks goes in at every launch,
    // not only the first, or an [auth] emptied later would leave every request refused unsaid.
    m_adminKeyRefusal = configWritten ? injectAdminKey(key) : PatchError::unwritable(m_configPath);
    if (m_adminKeyRefusal)
        appendServerLogLine(m_serverLogPath, *adminKeyProblem());
    else
        m_configAdminKey = key;
    return firstRun;
}

std::optional<QString> EngineHome::adminKeyProblem() const
{
    if (!m_adminKeyRefusal)
        return std::nullopt;
    const PatchError::Kind kind = m_adminKeyRefusal->kind();
    const bool unsupportedForm = kind == PatchError::Kind::UnsupportedForm;
    const QString reason = unsupportedForm     ? m_adminKeyRefusal->detail()
        : kind == PatchError::Kind::Unreadable ? QStringLiteral("it could not be read")
                                               : QStringLiteral("it could not be written");
    // Without .admin_token the key is only where the client keeps it.
    const QString key = m_adminTokenFileWritten ? QStringLiteral("the key in ") + adminTokenFilePath()
                                                : QStringLiteral("the admin token shown in Settings → Connection");
    const QString fix = unsupportedForm
        ? QStringLiteral("Write the [auth] table there in the plain \"key = value\" form with admin_key set to ") + key
        : QStringLiteral("Make sure Olvane can read and write it, or set admin_key in its [auth] table to ") + key
            + QStringLiteral(" yourself");
    return QStringLiteral("Olvane could not write the engine's admin key into %1 (%2), so the engine will refuse Olvane's "
                          "requests. %3, then restart the server.")
        .arg(m_configPath, reason, fix);
}

std::optional<QString> EngineHome::adminKeyMismatch(const QString &keyInUse) const
{
    // A key the user wrote there is theirs to change: it is told, never replaced.
    if (!m_configAdminKey || *m_configAdminKey == keyInUse)
        return std::nullopt;
    return QStringLiteral("The admin key in %1 is not the admin token Olvane uses, so the engine will refuse Olvane's "
                          "requests. Set admin_key in its [auth] table to the admin token shown in Settings → Connection "
                          "and restart the server, or enter the file's key there.")
        .arg(m_configPath);
}

QString EngineHome::adminTokenFilePath() const
{
    return QDir(m_olvaneDir).filePath(QStringLiteral(".admin_token"));
}

QString EngineHome::defaultConfig() const
{
    const QStringList lines{
        QStringLiteral("[server]"),
        QStringLiteral("host = \"127.0.0.1\""),
        QStringLiteral("port = 8080"),
        QString(),
        QStringLiteral("[storage]"),
        keyLine(QLatin1String("path"), m_olvaneDir + QLatin1String("/tavrisa.sqlite")),
        keyLine(QLatin1String("memory_dir"), m_olvaneDir + QLatin1String("/memory")),
        QString(),
        QStringLiteral("[auth]"),
        QStringLiteral("admin_key = \"\""),
        QString(),
        QStringLiteral("[embeddings]"),
        QStringLiteral("backend = \"fastembed\""),
        QStringLiteral("server_side_query_embedding = false"),
        QString(),
        QStringLiteral("[retrieval]"),
        QStringLiteral("top_k = 10"),
        QStringLiteral("mmr_lambda = 0.6"),
        QString(),
        QStringLiteral("[retrieval.weights]"),
        QStringLiteral("frequency = 0.25"),
        QStringLiteral("recency = 0.30"),
        QStringLiteral("centrality = 0.15"),
        QStringLiteral("task_impact = 0.20"),
        QStringLiteral("confirmations = 0.10"),
        QString(),
        QStringLiteral("[lifecycle]"),
        QStringLiteral("auto_archive_after_days = 90"),
        QStringLiteral("auto_expire_after_days = 365"),
        QStringLiteral("min_importance_protect = 0.8"),
        QStringLiteral("protect_evergreen = true"),
        QString(),
        QStringLiteral("[multitenancy]"),
        QStringLiteral("enabled = false"),
    };
    return lines.join(QLatin1Char('\n'));
}

// The engine resolves relative storage paths against its working folder, which is not ours:
// point them into the data folder.
void EngineHome::fixRelativeStoragePaths() const
{
    const std::optional<QString> text = readUtf8File(m_configPath);
    if (!text)
        return;
    QList<TextLine> lines = splitTextLines(*text);
    const QList<TomlLine> scanned = scanTomlLines(lines);
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const auto &[name, target] : {std::pair(QLatin1String("db_path"), QLatin1String("/data/tavrisa.sqlite")),
                                           std::pair(QLatin1String("memory_dir"), QLatin1String("/memory"))}) {
            const auto value = valueOfKey(scanned.at(i), name);
            if (value && !value->startsWith(QLatin1Char('/'))) {
                lines[i].text = keyLine(name, m_olvaneDir + target);
                changed = true;
            }
        }
    }
    if (changed)
        writeConfigFile(m_configPath, joinTextLines(lines).toUtf8());
}

// Only the first [auth] table counts; an empty admin_key there is not a key.
std::optional<QString> EngineHome::parseAdminKey() const
{
    const std::optional<QString> text = readUtf8File(m_configPath);
    if (!text)
        return std::nullopt;
    bool inAuth = false;
    for (const TomlLine &line : scanTomlLines(splitTextLines(*text))) {
        if (line.kind == TomlLine::Kind::Header) {
            if (inAuth)
                return std::nullopt;
            inAuth = isAuthHeader(line);
            continue;
        }
        if (!inAuth)
            continue;
        const auto value = valueOfKey(line, adminKeyName);
        if (value && !value->isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> EngineHome::readAdminTokenFile() const
{
    const std::optional<QString> text = readUtf8File(adminTokenFilePath());
    if (!text)
        return std::nullopt;
    return trimmed(*text, Trim::BlanksAndLineBreaks);
}

// Sets admin_key in the first [auth] table, adding the line or the table when missing; key lines
// elsewhere (other tables, comments) are someone else's.
SaveResult EngineHome::injectAdminKey(const QString &key) const
{
    const std::optional<QString> text = readUtf8File(m_configPath);
    if (!text)
        return PatchError::unreadable(m_configPath);
    // Another [auth] next to an inline or dotted one, or one swallowed by an open value, would
    // leave the engine a file it rejects.
    if (const auto refusal = toml::tableEditRefusal(*text, QStringLiteral("[auth]")))
        return refusal->withPath(m_configPath);
    QList<TextLine> lines = splitTextLines(*text);
    const QString eol = dominantLineEnding(lines);
    const QString newLine = keyLine(adminKeyName, key);

    const QList<TomlLine> scanned = scanTomlLines(lines);

    qsizetype header = 0;
    while (header < lines.size() && !isAuthHeader(scanned.at(header)))
        ++header;

    if (header < lines.size()) {
        bool replaced = false;
        for (qsizetype i = header + 1; i < lines.size() && scanned.at(i).kind != TomlLine::Kind::Header; ++i) {
            const TomlLine &line = scanned.at(i);
            if (line.kind == TomlLine::Kind::KeyValue && line.hasEquals && line.key == QStringList{adminKeyName}) {
                // A value that went on below goes with it; its last line's break ends the new one.
                qsizetype last = i;
                while (last + 1 < lines.size() && scanned.at(last + 1).kind == TomlLine::Kind::Continuation)
                    ++last;
                lines[i] = TextLine{newLine, lines.at(last).ending};
                lines.remove(i + 1, last - i);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // The key line takes the header's place as the one that may lack a final break.
            const QString headerEnding = lines.at(header).ending;
            completeLineBreak(lines[header], eol);
            lines.insert(header + 1, TextLine{newLine, headerEnding});
        }
    } else {
        if (!lines.isEmpty()) {
            completeLineBreak(lines.last(), eol);
            if (!trimmed(lines.last().text, Trim::Blanks).isEmpty())
                lines.append(TextLine{QString(), eol});
        }
        lines.append(TextLine{QStringLiteral("[auth]"), eol});
        lines.append(TextLine{newLine, eol});
    }
    if (!writeConfigFile(m_configPath, joinTextLines(lines).toUtf8()))
        return PatchError::unwritable(m_configPath);
    return std::nullopt;
}

} // namespace olvane::engine
