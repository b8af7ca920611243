/*
 * Edits the engine's entry in a YAML file by reading indentation and key text instead of parsing
 * YAML. A column-0 mcp_servers: line opens a mapping that runs to the next column-0 content line.
 * Engine keys count only at exactly two spaces inside that mapping, and an entry's block is the
 * lines indented three or more below its key. stripping cuts those blocks out, classify reads the
 * command of the entry in the last mapping, installed strips old entries and inserts blockLines as
 * the mapping's first child, and removed also drops a mapping it leaves empty.
 */
#include "connectors/HermesYamlEntry.h"

#include "connectors/McpClientCatalogue.h"
#include "engine/HexEscape.h"
#include "engine/TomlText.h"
#include "engine/Trim.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace olvane::connectors::HermesYamlEntry {

namespace {

using engine::TextLine;
using engine::Trim;
using engine::trimmed;

int indentOf(const QString &line)
{
    // A tab counts as one column, the same as a space; installed rejects tab indents separately.
    int n = 0;
    while (n < line.size() && (line.at(n) == QLatin1Char(' ') || line.at(n) == QLatin1Char('\t')))
        ++n;
    return n;
}

bool isBlank(const QString &line)
{
    return trimmed(line, Trim::Blanks).isEmpty();
}

bool isComment(const QString &line)
{
    return trimmed(line, Trim::Blanks).startsWith(QLatin1Char('#'));
}

// Empty, or only a comment.
bool isEmptyValue(const QString &rest)
{
    // This tells a key that opens a block, such as "Olvane:" or "Olvane:  # note", from one that
    // holds an inline value, such as "Olvane: {command: x}".
    const QString value = trimmed(rest, Trim::Blanks);
    return value.isEmpty() || value.startsWith(QLatin1Char('#'));
}

// The text after "<key>:" when the line's key is one of the names (plain or quoted), else nothing.
std::optional<QString> valueAfterKey(const QString &trimmedLine, const QStringList &names)
{
    for (const QString &name : names) {
        for (const QString &written : {name, QLatin1Char('"') + name + QLatin1Char('"'), QLatin1Char('\'') + name + QLatin1Char('\'')}) {
            if (!trimmedLine.startsWith(written))
                continue;
            QString rest = trimmedLine.mid(written.size());
            // Blanks may sit between the key and its colon, so "Olvane : x" gives " x". The colon
            // must end the line or be followed by whitespace, so "Olvane:x" fails. "Olvanex: 1"
            // also fails, because its rest "x: 1" has no colon at position 0.
            const qsizetype colon = indentOf(rest);
            if (colon < rest.size() && rest.at(colon) == QLatin1Char(':')
                && (colon + 1 == rest.size() || rest.at(colon + 1).isSpace()))
                return rest.mid(colon + 1);
        }
    }
    return std::nullopt;
}

const QStringList &serversKey()
{
    static const QStringList names{QStringLiteral("mcp_servers")};
    return names;
}

const QStringList &entryKeys()
{
    static const QStringList names{QStringLiteral("Olvane"), QStringLiteral("olvane")};
    return names;
}

bool isServersKeyLine(const QString &line)
{
    // Only a key at column 0 opens a top-level mapping; an indented mcp_servers: under another key
    // does not count.
    return indentOf(line) == 0 && valueAfterKey(trimmed(line, Trim::Blanks), serversKey()).has_value();
}

// The lines of the mapping below the key line k: up to the next line at column 0 that is not
// blank and not a comment.
qsizetype mappingEnd(const QList<TextLine> &lines, qsizetype k)
{
    // Blank lines and column-0 comments stay inside, so a comment between two servers does not end
    // the mapping.
    qsizetype end = k + 1;
    while (end < lines.size()
           && (isBlank(lines.at(end).text) || isComment(lines.at(end).text) || indentOf(lines.at(end).text) > 0))
        ++end;
    return end;
}

// An entry starting at its key line: the lines up to the next one at indent 2 or less that is
// neither blank nor a comment. Blank and comment lines that end the block lead into what follows.
qsizetype entryBlockEnd(const QList<TextLine> &lines, qsizetype keyLine)
{
    qsizetype end = keyLine + 1;
    while (end < lines.size()
           && (isBlank(lines.at(end).text) || isComment(lines.at(end).text) || indentOf(lines.at(end).text) >= 3))
        ++end;
    while (end > keyLine + 1 && (isBlank(lines.at(end - 1).text) || isComment(lines.at(end - 1).text)))
        --end;
    return end;
}

struct EntryKey {
    qsizetype line = -1;
    bool inlineValue = false;
};

// Engine keys at indent 2 inside every top-level mcp_servers mapping, in file order.
QList<EntryKey> entryKeyLines(const QList<TextLine> &lines)
{
    QList<EntryKey> keys;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (!isServersKeyLine(lines.at(k).text))
            continue;
        const qsizetype end = mappingEnd(lines, k);
        for (qsizetype i = k + 1; i < end; ++i) {
            const QString &text = lines.at(i).text;
            if (indentOf(text) != 2)
                continue;
            if (const auto rest = valueAfterKey(trimmed(text, Trim::Blanks), entryKeys()))
                keys.append({i, !isEmptyValue(*rest)});
        }
        // The scan jumps to the mapping's end so its lines are not tested again as key lines; a
        // later second mcp_servers mapping is still visited.
        k = end - 1;
    }
    return keys;
}

// pos must point at the opening quote, and it ends just past the last character read. ok becomes
// true only when a closing quote is reached. A backslash at the end of the text, or an escape that
// is neither in the table nor a valid x, u or U escape, stops with ok still false.
QString decodeDoubleQuoted(const QString &s, qsizetype &pos, bool *ok)
{
    QString out;
    *ok = false;
    ++pos;
    while (pos < s.size()) {
        const QChar c = s.at(pos++);
        if (c == QLatin1Char('"')) {
            *ok = true;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= s.size())
            return out;
        const QChar e = s.at(pos++);
        static const QHash<char16_t, char16_t> simple{{'0', 0}, {'a', 7}, {'b', 8}, {'t', 9}, {'\t', 9}, {'n', 10}, {'v', 11},
                                                      {'f', 12}, {'r', 13}, {'e', 27}, {' ', ' '}, {'"', '"'}, {'/', '/'},
                                                      {'\\', '\\'}, {'N', 0x85}, {'_', 0xa0}, {'L', 0x2028}, {'P', 0x2029}};
        if (simple.contains(e.unicode())) {
            out += QChar(simple.value(e.unicode()));
            continue;
        }
        const int width = e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : e == QLatin1Char('U') ? 8 : 0;
        const auto decoded = width > 0 ? engine::readHexCodePoint(s, pos, width) : std::nullopt;
        if (!decoded)
            return out;
        out += QStringView(QChar::fromUcs4(*decoded)); // QString::fromUcs4 would drop U+FEFF
    }
    return out;
}

} // namespace

QString yamlDoubleQuoted(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '"': out += QLatin1String("\\\""); continue;
        case 0: out += QLatin1String("\\0"); continue;
        case 7: out += QLatin1String("\\a"); continue;
        case 8: out += QLatin1String("\\b"); continue;
        case 9: out += QLatin1String("\\t"); continue;
        case 10: out += QLatin1String("\\n"); continue;
        case 11: out += QLatin1String("\\v"); continue;
        case 12: out += QLatin1String("\\f"); continue;
        case 13: out += QLatin1String("\\r"); continue;
        case 27: out += QLatin1String("\\e"); continue;
        case 0x85: out += QLatin1String("\\N"); continue;
        case 0x2028: out += QLatin1String("\\L"); continue;
        case 0x2029: out += QLatin1String("\\P"); continue;
        default: break;
        }
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else if (u == 0xfeff || u == 0xfffe || u == 0xffff)
            out += QLatin1String("\\u") + QString::number(u, 16).toUpper();
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString scalarValue(const QString &rest)
{
    const QString value = engine::trimmed(rest, engine::Trim::Blanks);
    if (value.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        bool ok = false;
        const QString decoded = decodeDoubleQuoted(value, pos, &ok);
        return ok ? decoded : QString();
    }
    // In a single-quoted scalar a doubled quote stands for one quote and the first lone quote
    // closes it, so 'it''s' gives it's. Text after the close is ignored, and with no closing quote
    // the result is empty.
    if (value.startsWith(QLatin1Char('\''))) {
        QString out;
        for (qsizetype pos = 1; pos < value.size(); ++pos) {
            if (value.at(pos) != QLatin1Char('\''))
                out += value.at(pos);
            else if (pos + 1 < value.size() && value.at(pos + 1) == QLatin1Char('\''))
                out += value.at(++pos);
            else
                return out;
        }
        return QString();
    }
    // A plain scalar loses a comment only when whitespace comes before the #, so "/bin/x # old"
    // gives /bin/x while "a#b" stays whole.
    static const QRegularExpression comment(QStringLiteral("\\s#.*$"));
    return engine::trimmed(QString(value).remove(comment), engine::Trim::Blanks);
}

QStringList blockLines(const QString &binary, const QString &serverConfigPath)
{
    // The indents are fixed at two spaces for the key and four for its members, which matches the
    // two-space layout that installed checks for.
    return {QStringLiteral("  Olvane:"), QStringLiteral("    command: ") + yamlDoubleQuoted(binary),
            QStringLiteral("    args: [\"--config\", ") + yamlDoubleQuoted(serverConfigPath) + QLatin1Char(']')};
}

qsizetype mcpServersKeyLine(const QList<TextLine> &lines, const QString &filePath, QString *inlineError)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isServersKeyLine(lines.at(i).text))
            continue;
        // The dereference is safe because isServersKeyLine has just found the key. Only the first
        // top-level key is looked at, and any value on its line, such as {}, counts as an inline
        // definition.
        if (!isEmptyValue(*valueAfterKey(trimmed(lines.at(i).text, Trim::Blanks), serversKey()))) {
            *inlineError = QStringLiteral("mcp_servers is defined inline in ") + filePath
                + QStringLiteral(". Remove the inline definition (or edit it manually) so Olvane can add its entry.");
            return -1;
        }
        return i;
    }
    return -1;
}

StrippedLines stripping(const QList<TextLine> &lines)
{
    StrippedLines result;
    qsizetype skipUntil = -1;
    const QList<EntryKey> keys = entryKeyLines(lines);
    QList<qsizetype> blockStarts;
    // Engine keys with an inline value are not block starts, so they stay in the text; found is
    // set only when a block was cut.
    for (const EntryKey &key : keys) {
        if (!key.inlineValue)
            blockStarts.append(key.line);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < skipUntil)
            continue;
        if (blockStarts.contains(i)) {
            result.found = true;
            skipUntil = entryBlockEnd(lines, i);
            continue;
        }
        result.remaining.append(lines.at(i));
    }
    return result;
}

QString classify(const QString &text)
{
    const QList<TextLine> lines = engine::splitTextLines(text);
    // Of two mcp_servers mappings, YAML readers see the last one only.
    qsizetype lastMapping = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isServersKeyLine(lines.at(i).text))
            lastMapping = i;
    }
    qsizetype keyLine = -1;
    for (const EntryKey &key : entryKeyLines(lines)) {
        // Only a block-form key after the last mapping's key line counts. Keys are found only
        // inside mappings, so such a key lies inside that last mapping.
        if (!key.inlineValue && key.line > lastMapping) {
            keyLine = key.line;
            break;
        }
    }
    if (keyLine < 0)
        return McpStatus::InstalledNotConfigured;
    const qsizetype end = entryBlockEnd(lines, keyLine);
    QString command;
    bool commandFound = false;
    bool hasConfigFlag = false;
    for (qsizetype i = keyLine + 1; i < end; ++i) {
        const QString &line = lines.at(i).text;
        // --config counts on any line of the block. Only the first command: line is read, taking
        // its value after the eight characters of "command:".
        hasConfigFlag = hasConfigFlag || line.contains(QLatin1String("--config"));
        if (!commandFound && trimmed(line, Trim::Blanks).startsWith(QLatin1String("command:"))) {
            commandFound = true;
            command = scalarValue(trimmed(line, Trim::Blanks).mid(8));
        }
    }
    if (command.isEmpty())
        return McpStatus::InstalledNotConfigured;
    if (isOutdatedCommand(command) || !hasConfigFlag)
        return McpStatus::ConfiguredOldVersion;
    return statusForCommandPath(command);
}

QString installed(const QString &text, const QString &filePath, const QString &binary, const QString &serverConfigPath,
                  QString *error)
{
    QList<TextLine> lines = engine::splitTextLines(text);
    const QString ending = engine::dominantLineEnding(lines);
    while (!lines.isEmpty() && lines.last().text.isEmpty())
        lines.removeLast();
    const qsizetype k = mcpServersKeyLine(lines, filePath, error);
    // This relies on *error being empty on entry: any text in it, whether set here or before the
    // call, returns the original text unchanged.
    if (!error->isEmpty())
        return text;
    const QString manual = QStringLiteral(" Add the Olvane entry by hand with the manual configuration snippet on the Connections page.");
    // YAML readers keep the last of two equal keys: an entry in the first would be ignored.
    if (std::count_if(lines.cbegin(), lines.cend(), [](const TextLine &line) { return isServersKeyLine(line.text); }) > 1) {
        *error = QStringLiteral("mcp_servers is written more than once in ") + filePath + QLatin1Char('.') + manual;
        return text;
    }
    for (const EntryKey &key : entryKeyLines(lines)) {
        if (key.inlineValue) {
            *error = QStringLiteral("the Olvane server in ") + filePath + QStringLiteral(" is written on one line.") + manual;
            return text;
        }
    }
    // k stays valid after stripping: at most one mapping exists now, and the lines cut belong to
    // entries below its key, never above it.
    lines = stripping(lines).remaining;
    // An old entry may have ended the file below an empty line.
    while (!lines.isEmpty() && lines.last().text.isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        engine::completeLineBreak(lines.last(), ending);
    if (k < 0) {
        if (!lines.isEmpty())
            lines.append({QString(), ending});
        lines.append({QStringLiteral("mcp_servers:"), ending});
    } else {
        const qsizetype end = mappingEnd(lines, k);
        // Only the first real child is checked. It must sit at exactly two spaces, must not be a
        // list item and must have no tab in its indent, so the inserted two-space entry lines up
        // with its siblings.
        for (qsizetype i = k + 1; i < end; ++i) {
            const QString &line = lines.at(i).text;
            if (isBlank(line) || isComment(line))
                continue;
            if (indentOf(line) != 2 || line.mid(indentOf(line)).startsWith(QLatin1Char('-'))
                || line.left(indentOf(line)).contains(QLatin1Char('\t'))) {
                *error = QStringLiteral("the servers under mcp_servers in ") + filePath
                    + QStringLiteral(" are not indented by two spaces, so Olvane cannot add its entry safely.") + manual;
                return text;
            }
            break;
        }
    }
    // Example: with "mcp_servers:" at 3 and "  other:" at 4, the three entry lines go to 4, 5 and
    // 6, ahead of other. With no mapping, they follow the key appended at the end.
    qsizetype insertAt = k < 0 ? lines.size() : k + 1;
    for (const QString &line : blockLines(binary, serverConfigPath))
        lines.insert(insertAt++, {line, ending});
    return engine::joinTextLines(lines);
}

QString removed(const QString &text, bool *found)
{
    StrippedLines stripped = stripping(engine::splitTextLines(text));
    *found = stripped.found;
    if (!stripped.found)
        return text;
    QList<TextLine> &lines = stripped.remaining;
    QString ignored;
    // The path only feeds an error message, which is ignored here; an inline mcp_servers gives -1
    // and is left alone.
    const qsizetype k = mcpServersKeyLine(lines, QString(), &ignored);
    if (k >= 0) {
        bool indentedBelow = false;
        // The key is dropped only when no non-blank line anywhere below it is indented; a blank
        // line just above it is dropped too.
        for (qsizetype i = k + 1; i < lines.size() && !indentedBelow; ++i)
            indentedBelow = !isBlank(lines.at(i).text) && indentOf(lines.at(i).text) > 0;
        if (!indentedBelow) {
            lines.removeAt(k);
            if (k > 0 && isBlank(lines.at(k - 1).text))
                lines.removeAt(k - 1);
        }
    }
    return engine::joinTextLines(lines);
}

} // namespace olvane::connectors::HermesYamlEntry
