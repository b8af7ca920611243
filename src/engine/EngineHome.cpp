#include "engine/EngineHome.h"

#include "engine/BuildFlavour.h"
#include "engine/SafeFile.h"
#include "engine/TomlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <vector>

namespace olvane::engine {

namespace {

const auto authTable = QLatin1String("auth");
const auto adminKeyName = QLatin1String("admin_key");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// A bare or simply quoted key or table-name part.
QString unquoteName(QStringView name)
{
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\''))
        && name.back() == name.front())
        return name.sliced(1, name.size() - 2).toString();
    return name.toString();
}

// A table header line, "[ auth ] # note" included; an array-of-tables or malformed header
// still ends the table above it but never names a plain table.
struct TableHeader {
    QString name;
    bool plainTable = false;
};

std::optional<TableHeader> tableHeader(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const bool array = t.startsWith(QLatin1String("[["));
    const qsizetype open = array ? 2 : 1;
    const qsizetype close = t.indexOf(array ? QLatin1String("]]") : QLatin1String("]"), open);
    if (close < 0)
        return TableHeader{t.toString(), false};
    const QStringView rest = trimBlanks(t.sliced(close + open));
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('#')))
        return TableHeader{t.toString(), false};
    QStringList parts;
    for (const QStringView part : t.sliced(open, close - open).split(QLatin1Char('.')))
        parts.append(unquoteName(trimBlanks(part)));
    return TableHeader{parts.join(QLatin1Char('.')), !array};
}

bool isAuthHeader(QStringView line)
{
    const auto header = tableHeader(line);
    return header && header->plainTable && header->name == authTable;
}

// "key = value" with the key unquoted and the value text as written (comment included).
struct KeyValueLine {
    QString key;
    QString value;
};

std::optional<KeyValueLine> keyValueLine(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return KeyValueLine{unquoteName(trimBlanks(t.first(eq))), trimBlanks(t.sliced(eq + 1)).toString()};
}

// The body of a basic string that opens the text, escapes decoded; nullopt when malformed.
std::optional<QString> basicStringBody(QStringView text)
{
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            return out;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text.at(i).unicode()) {
        case 'b': out += QLatin1Char('\b'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'u':
        case 'U': {
            const qsizetype digits = text.at(i) == QLatin1Char('u') ? 4 : 8;
            if (i + digits >= text.size())
                return std::nullopt;
            bool ok = false;
            const uint code = text.sliced(i + 1, digits).toUInt(&ok, 16);
            if (!ok || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return std::nullopt;
            const char32_t ucs4 = code;
            out += QString::fromUcs4(&ucs4, 1);
            i += digits;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The text a TOML value stands for: a basic or literal string decoded, a bare value without its
// comment. Anything odd falls back to the raw text with blanks and quotes trimmed from its ends.
QString valueText(const QString &raw)
{
    const auto loose = [&raw] {
        const auto strip = [](QChar c) { return isBlank(c) || c == QLatin1Char('"') || c == QLatin1Char('\''); };
        qsizetype begin = 0;
        qsizetype end = raw.size();
        while (begin < end && strip(raw.at(begin)))
            ++begin;
        while (end > begin && strip(raw.at(end - 1)))
            --end;
        return raw.mid(begin, end - begin);
    };
    if (raw.startsWith(QLatin1String("\"\"\"")) || raw.startsWith(QLatin1String("'''")))
        return loose();
    if (raw.startsWith(QLatin1Char('"')))
        return basicStringBody(raw).value_or(loose());
    if (raw.startsWith(QLatin1Char('\''))) {
        const qsizetype close = raw.indexOf(QLatin1Char('\''), 1);
        return close > 0 ? raw.mid(1, close - 1) : loose();
    }
    const qsizetype hash = raw.indexOf(QLatin1Char('#'));
    return trimBlanks(QStringView(raw).first(hash < 0 ? raw.size() : hash)).toString();
}

QString generateHexToken(qsizetype bytes)
{
    std::vector<quint32> words(static_cast<size_t>((bytes + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray raw(reinterpret_cast<const char *>(words.data()), bytes);
    return QString::fromLatin1(raw.toHex());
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

bool EngineHome::prepareFirstRun()
{
    makePrivateFolder(m_olvaneDir);
    makePrivateFolder(QDir(m_olvaneDir).filePath(QStringLiteral("memory")));
    makePrivateFolder(QDir(m_olvaneDir).filePath(QStringLiteral("data")));

    const bool firstRun = !QFileInfo::exists(m_configPath);
    // The configuration will hold the admin key, so only its owner may read it.
    if (firstRun)
        writeFileAtomically(m_configPath, defaultConfig().toUtf8(), ownerOnlyFile);

    fixRelativeStoragePaths();

    std::optional<QString> key = parseAdminKey();
    if (!key)
        key = readAdminTokenFile();
    if (key && !key->isEmpty()) {
        m_adminToken = *key;
        return firstRun;
    }

    const QString newKey = generateHexToken(24);
    writeSecretFile(adminTokenFilePath(), newKey.toUtf8());
    injectAdminKey(newKey);
    m_adminToken = newKey;
    return firstRun;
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
    bool changed = false;
    for (TextLine &line : lines) {
        const auto kv = keyValueLine(line.text);
        if (!kv || valueText(kv->value).startsWith(QLatin1Char('/')))
            continue;
        if (kv->key == QLatin1String("db_path")) {
            line.text = keyLine(QLatin1String("db_path"), m_olvaneDir + QLatin1String("/data/tavrisa.sqlite"));
            changed = true;
        } else if (kv->key == QLatin1String("memory_dir")) {
            line.text = keyLine(QLatin1String("memory_dir"), m_olvaneDir + QLatin1String("/memory"));
            changed = true;
        }
    }
    if (changed)
        writeFileAtomically(m_configPath, joinTextLines(lines).toUtf8());
}

// Only the first [auth] table counts; an empty admin_key there is not a key.
std::optional<QString> EngineHome::parseAdminKey() const
{
    const std::optional<QString> text = readUtf8File(m_configPath);
    if (!text)
        return std::nullopt;
    bool inAuth = false;
    for (const TextLine &line : splitTextLines(*text)) {
        if (tableHeader(line.text)) {
            if (inAuth)
                return std::nullopt;
            inAuth = isAuthHeader(line.text);
            continue;
        }
        if (!inAuth)
            continue;
        const auto kv = keyValueLine(line.text);
        if (kv && kv->key == adminKeyName) {
            const QString value = valueText(kv->value);
            if (!value.isEmpty())
                return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> EngineHome::readAdminTokenFile() const
{
    const std::optional<QString> text = readUtf8File(adminTokenFilePath());
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Sets admin_key in the first [auth] table, adding the line or the table when missing; key lines
// elsewhere (other tables, comments) are someone else's.
void EngineHome::injectAdminKey(const QString &key) const
{
    const std::optional<QString> text = readUtf8File(m_configPath);
    if (!text)
        return;
    QList<TextLine> lines = splitTextLines(*text);
    const QString eol = dominantLineEnding(lines);
    const QString newLine = keyLine(adminKeyName, key);

    qsizetype header = 0;
    while (header < lines.size() && !isAuthHeader(lines.at(header).text))
        ++header;

    if (header < lines.size()) {
        bool replaced = false;
        for (qsizetype i = header + 1; i < lines.size() && !tableHeader(lines.at(i).text); ++i) {
            const auto kv = keyValueLine(lines.at(i).text);
            if (kv && kv->key == adminKeyName) {
                lines[i].text = newLine;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // The key line takes the header's place as the one that may lack a final break.
            const QString headerEnding = lines.at(header).ending;
            if (headerEnding.isEmpty())
                lines[header].ending = eol;
            lines.insert(header + 1, TextLine{newLine, headerEnding});
        }
    } else {
        if (!lines.isEmpty()) {
            if (lines.last().ending.isEmpty())
                lines.last().ending = eol;
            if (!trimBlanks(lines.last().text).isEmpty())
                lines.append(TextLine{QString(), eol});
        }
        lines.append(TextLine{QStringLiteral("[auth]"), eol});
        lines.append(TextLine{newLine, eol});
    }
    writeFileAtomically(m_configPath, joinTextLines(lines).toUtf8());
}

} // namespace olvane::engine
