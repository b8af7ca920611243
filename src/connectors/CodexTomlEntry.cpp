#include "connectors/CodexTomlEntry.h"

#include "connectors/HexEscape.h"
#include "connectors/McpClientCatalogue.h"

#include <optional>

namespace olvane::connectors::CodexTomlEntry {

namespace {

using engine::TextLine;

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

void skipSpaces(QStringView s, qsizetype &pos)
{
    while (pos < s.size() && isHorizontalSpace(s.at(pos)))
        ++pos;
}

// A basic string starting at the opening quote; pos ends after the closing quote.
std::optional<QString> readBasicString(QStringView s, qsizetype &pos)
{
    QString out;
    ++pos;
    while (pos < s.size()) {
        const QChar c = s.at(pos++);
        if (c == QLatin1Char('"'))
            return out;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return std::nullopt;
        const QChar e = s.at(pos++);
        switch (e.unicode()) {
        case 'b': out += QLatin1Char('\b'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'e': out += QChar(0x1b); break;
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case 'x':
        case 'u':
        case 'U': {
            const auto decoded = readHexCodePoint(s, pos, e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : 8);
            if (!decoded)
                return std::nullopt;
            out += *decoded;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> readLiteralString(QStringView s, qsizetype &pos)
{
    const qsizetype end = s.indexOf(QLatin1Char('\''), pos + 1);
    if (end < 0)
        return std::nullopt;
    const QString out = s.mid(pos + 1, end - pos - 1).toString();
    pos = end + 1;
    return out;
}

bool isBareKeyChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// A dotted key such as a."b".'c'; pos ends after the last part and any spaces.
std::optional<QStringList> readKeyPath(QStringView s, qsizetype &pos)
{
    QStringList keys;
    while (true) {
        skipSpaces(s, pos);
        if (pos >= s.size())
            return std::nullopt;
        std::optional<QString> part;
        if (s.at(pos) == QLatin1Char('"')) {
            part = readBasicString(s, pos);
        } else if (s.at(pos) == QLatin1Char('\'')) {
            part = readLiteralString(s, pos);
        } else {
            const qsizetype start = pos;
            while (pos < s.size() && isBareKeyChar(s.at(pos)))
                ++pos;
            if (pos > start)
                part = s.mid(start, pos - start).toString();
        }
        if (!part)
            return std::nullopt;
        keys.append(*part);
        skipSpaces(s, pos);
        if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
            ++pos;
            continue;
        }
        return keys;
    }
}

bool isCommentOrEnd(QStringView s, qsizetype pos)
{
    skipSpaces(s, pos);
    return pos >= s.size() || s.at(pos) == QLatin1Char('#');
}

struct ScanState {
    bool inMultiBasic = false;
    bool inMultiLiteral = false;
    int depth = 0; // open arrays and inline tables

    bool continues() const { return inMultiBasic || inMultiLiteral || depth > 0; }
};

// Follows strings and brackets through a value so multi-line arrays and strings are not read
// as headers or keys.
void scanValue(QStringView s, qsizetype pos, ScanState &state)
{
    while (pos < s.size()) {
        if (state.inMultiBasic) {
            if (s.at(pos) == QLatin1Char('\\')) {
                pos += 2;
            } else if (s.mid(pos, 3) == QLatin1String("\"\"\"")) {
                state.inMultiBasic = false;
                pos += 3;
            } else {
                ++pos;
            }
            continue;
        }
        if (state.inMultiLiteral) {
            if (s.mid(pos, 3) == QLatin1String("'''")) {
                state.inMultiLiteral = false;
                pos += 3;
            } else {
                ++pos;
            }
            continue;
        }
        const QChar c = s.at(pos);
        if (c == QLatin1Char('#'))
            return;
        if (s.mid(pos, 3) == QLatin1String("\"\"\"")) {
            state.inMultiBasic = true;
            pos += 3;
        } else if (s.mid(pos, 3) == QLatin1String("'''")) {
            state.inMultiLiteral = true;
            pos += 3;
        } else if (c == QLatin1Char('"')) {
            if (!readBasicString(s, pos))
                return;
        } else if (c == QLatin1Char('\'')) {
            if (!readLiteralString(s, pos))
                return;
        } else {
            if (c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++state.depth;
            else if ((c == QLatin1Char(']') || c == QLatin1Char('}')) && state.depth > 0)
                --state.depth;
            ++pos;
        }
    }
}

struct TomlLine {
    enum class Kind { Blank, Comment, Header, KeyValue, Other };
    Kind kind = Kind::Other;
    bool arrayHeader = false;
    QStringList table; // the table the line belongs to (for a header: the one it opens)
    QStringList key;   // a key-value line's dotted key
    QString value;     // the text after "="
};

QList<TomlLine> scan(const QList<TextLine> &lines)
{
    QList<TomlLine> result;
    ScanState state;
    QStringList table;
    for (const TextLine &line : lines) {
        const QStringView s(line.text);
        TomlLine info;
        if (state.continues()) {
            scanValue(s, 0, state);
        } else if (s.trimmed().isEmpty()) {
            info.kind = TomlLine::Kind::Blank;
        } else if (s.trimmed().startsWith(QLatin1Char('#'))) {
            info.kind = TomlLine::Kind::Comment;
        } else if (s.trimmed().startsWith(QLatin1Char('['))) {
            qsizetype pos = s.indexOf(QLatin1Char('[')) + 1;
            const bool array = pos < s.size() && s.at(pos) == QLatin1Char('[');
            pos += array ? 1 : 0;
            const auto keys = readKeyPath(s, pos);
            const QLatin1String close = array ? QLatin1String("]]") : QLatin1String("]");
            if (keys && s.mid(pos, close.size()) == close && isCommentOrEnd(s, pos + close.size())) {
                info.kind = TomlLine::Kind::Header;
                info.arrayHeader = array;
                table = *keys;
            }
        } else {
            qsizetype pos = 0;
            const auto keys = readKeyPath(s, pos);
            if (keys && pos < s.size() && s.at(pos) == QLatin1Char('=')) {
                info.kind = TomlLine::Kind::KeyValue;
                info.key = *keys;
                info.value = s.mid(pos + 1).trimmed().toString();
                scanValue(s, pos + 1, state);
            }
        }
        info.table = table;
        result.append(info);
    }
    return result;
}

bool namesEngineEntry(const QStringList &keys)
{
    return keys.size() >= 2 && keys.at(0) == QLatin1String("mcp_servers")
        && (keys.at(1) == QLatin1String("Olvane") || keys.at(1) == QLatin1String("olvane"));
}

bool isEntryTable(const TomlLine &line)
{
    return namesEngineEntry(line.table);
}

std::optional<QString> stringValue(const QString &value)
{
    qsizetype pos = 0;
    if (value.startsWith(QLatin1String("\"\"\"")) || value.startsWith(QLatin1String("'''")))
        return std::nullopt;
    std::optional<QString> text;
    if (value.startsWith(QLatin1Char('"')))
        text = readBasicString(value, pos);
    else if (value.startsWith(QLatin1Char('\'')))
        text = readLiteralString(value, pos);
    if (!text || !isCommentOrEnd(value, pos))
        return std::nullopt;
    return text;
}

} // namespace

QStringList blockLines(const QString &binary, const QString &serverConfigPath)
{
    return {QStringLiteral("[mcp_servers.Olvane]"),
            QStringLiteral("command = ") + engine::tomlBasicString(binary),
            QStringLiteral("args = [\"--config\", ") + engine::tomlBasicString(serverConfigPath) + QLatin1Char(']')};
}

StrippedLines stripping(const QList<TextLine> &lines)
{
    const QList<TomlLine> info = scan(lines);
    StrippedLines result;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (!isEntryTable(info.at(i))) {
            result.remaining.append(lines.at(i++));
            continue;
        }
        result.found = true;
        qsizetype end = i;
        while (end < lines.size() && isEntryTable(info.at(end)))
            ++end;
        // Comments just above the next table describe that table: they stay.
        qsizetype tail = end;
        while (tail > i + 1
               && (info.at(tail - 1).kind == TomlLine::Kind::Blank || info.at(tail - 1).kind == TomlLine::Kind::Comment))
            --tail;
        while (tail < end && info.at(tail).kind == TomlLine::Kind::Blank)
            ++tail;
        for (qsizetype k = tail; k < end; ++k)
            result.remaining.append(lines.at(k));
        i = end;
    }
    return result;
}

QString conflictingDefinition(const QList<TextLine> &lines)
{
    for (const TomlLine &line : scan(lines)) {
        if (line.kind == TomlLine::Kind::Header && line.arrayHeader && line.table.value(0) == QLatin1String("mcp_servers"))
            return QStringLiteral("mcp_servers is written as an array of tables");
        if (line.kind != TomlLine::Kind::KeyValue || isEntryTable(line))
            continue;
        const QStringList full = line.table + line.key;
        if (full == QStringList{QStringLiteral("mcp_servers")})
            return QStringLiteral("mcp_servers is defined inline");
        if (namesEngineEntry(full))
            return QStringLiteral("the Olvane server is already defined with dotted keys or an inline table");
    }
    return QString();
}

QString classify(const QString &text)
{
    const QList<TextLine> lines = engine::splitTextLines(text);
    const QList<TomlLine> info = scan(lines);
    for (const QLatin1String name : {QLatin1String("Olvane"), QLatin1String("olvane")}) {
        const QStringList wanted{QStringLiteral("mcp_servers"), name};
        qsizetype header = -1;
        for (qsizetype i = 0; i < info.size() && header < 0; ++i) {
            if (info.at(i).kind == TomlLine::Kind::Header && !info.at(i).arrayHeader && info.at(i).table == wanted)
                header = i;
        }
        if (header < 0)
            continue;
        std::optional<QString> command;
        bool hasConfigFlag = false;
        for (qsizetype i = header + 1; i < info.size() && info.at(i).kind != TomlLine::Kind::Header; ++i) {
            hasConfigFlag = hasConfigFlag || lines.at(i).text.contains(QLatin1String("--config"));
            if (!command && info.at(i).kind == TomlLine::Kind::KeyValue && info.at(i).key == QStringList{QStringLiteral("command")})
                command = stringValue(info.at(i).value);
        }
        if (!command)
            return McpStatus::InstalledNotConfigured;
        if (isOutdatedCommand(*command) || !hasConfigFlag)
            return McpStatus::ConfiguredOldVersion;
        return statusForCommandPath(*command);
    }
    return McpStatus::InstalledNotConfigured;
}

QString installed(const QString &text, const QString &binary, const QString &serverConfigPath, QString *error)
{
    const QList<TextLine> original = engine::splitTextLines(text);
    const QString conflict = conflictingDefinition(original);
    if (!conflict.isEmpty()) {
        *error = conflict;
        return text;
    }
    const QString ending = engine::dominantLineEnding(original);
    QList<TextLine> lines = stripping(original).remaining;
    while (!lines.isEmpty() && lines.last().text.isEmpty())
        lines.removeLast();
    if (!lines.isEmpty()) {
        lines.last().ending = ending;
        lines.append({QString(), ending});
    }
    for (const QString &line : blockLines(binary, serverConfigPath))
        lines.append({line, ending});
    return engine::joinTextLines(lines);
}

} // namespace olvane::connectors::CodexTomlEntry
