/*
 * Finds, removes and writes the Olvane server entry in a Codex TOML config, working line by line
 * so that the rest of the text keeps its exact content. Each operation splits the text into lines
 * and scans them into TomlLine records. stripping drops the entry's tables, conflictingDefinition
 * refuses layouts where appending a table would clash, and classify reports the entry's status.
 * installed runs the conflict check, strips any old entry and appends a fresh block.
 */
#include "connectors/CodexTomlEntry.h"

#include "connectors/McpClientCatalogue.h"
#include "engine/config/TomlLineScanner.h"
#include "engine/config/TomlValue.h"

#include <optional>

namespace olvane::connectors::CodexTomlEntry {

namespace {

using engine::TextLine;
using engine::TomlLine;

bool isHeader(const TomlLine &line)
{
    return line.kind == TomlLine::Kind::Header && !line.unknownTable;
}

bool isKeyValue(const TomlLine &line)
{
    return line.kind == TomlLine::Kind::KeyValue && line.hasEquals;
}

bool namesEngineEntry(const QStringList &keys)
{
    // Only the first two keys are compared, so subtables such as [mcp_servers.olvane.env] count as
    // part of the entry, under either capitalisation.
    return keys.size() >= 2 && keys.at(0) == QLatin1String("mcp_servers")
        && (keys.at(1) == QLatin1String("Olvane") || keys.at(1) == QLatin1String("olvane"));
}

bool isEntryTable(const TomlLine &line)
{
    return namesEngineEntry(line.table);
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
    const QList<TomlLine> info = engine::scanTomlLines(lines);
    StrippedLines result;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (!isEntryTable(info.at(i))) {
            result.remaining.append(lines.at(i++));
            continue;
        }
        result.found = true;
        // end moves past every consecutive line that belongs to an entry table, including its
        // subtables.
        qsizetype end = i;
        while (end < lines.size() && isEntryTable(info.at(end)))
            ++end;
        // Comments just above the next table describe that table: they stay.
        qsizetype tail = end;
        // tail first steps back over trailing blank and comment lines, stopping before the header.
        // It then moves forward past blank lines. For example, in "header, command, blank, # next,
        // [other]" only "# next" is kept.
        while (tail > i + 1
               && (info.at(tail - 1).kind == TomlLine::Kind::Blank || info.at(tail - 1).kind == TomlLine::Kind::Comment))
            --tail;
        while (tail < end && info.at(tail).kind == TomlLine::Kind::Blank)
            ++tail;
        for (qsizetype k = tail; k < end; ++k)
            result.remaining.append(lines.at(k));
        i = end;
        // An entry that ended the file takes the empty line an install put above it along.
        if (tail == lines.size() && !result.remaining.isEmpty() && result.remaining.last().text.isEmpty())
            result.remaining.removeLast();
    }
    return result;
}

QString conflictingDefinition(const QList<TextLine> &lines)
{
    const QList<TomlLine> scanned = engine::scanTomlLines(lines);
    // The scanner counts lines from zero, so one is added to report a line number that people
    // count from one.
    if (const auto open = engine::unclosedValueLine(scanned))
        return QStringLiteral("line %1 starts a value that is never closed, so a table added below would become part of it")
            .arg(*open + 1);
    for (const TomlLine &line : scanned) {
        // Any array-of-tables header under mcp_servers is refused, whatever its deeper keys are.
        if (isHeader(line) && line.arrayOfTables && line.table.value(0) == QLatin1String("mcp_servers"))
            return QStringLiteral("mcp_servers is written as an array of tables");
        // Keys inside the entry's own tables are skipped because stripping removes them. The full
        // path is the table plus the key, so a top-level key mcp_servers.Olvane.command counts as
        // the entry and is refused.
        if (!isKeyValue(line) || isEntryTable(line))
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
    const QList<TomlLine> info = engine::scanTomlLines(lines);
    // The capitalised name is checked first, and for each name only the first plain header found
    // is examined.
    for (const QLatin1String name : {QLatin1String("Olvane"), QLatin1String("olvane")}) {
        const QStringList wanted{QStringLiteral("mcp_servers"), name};
        qsizetype header = -1;
        for (qsizetype i = 0; i < info.size() && header < 0; ++i) {
            if (isHeader(info.at(i)) && !info.at(i).arrayOfTables && info.at(i).table == wanted)
                header = i;
        }
        if (header < 0)
            continue;
        std::optional<QString> command;
        bool hasConfigFlag = false;
        // The body runs to the next recognised header. Any line that mentions --config, even a
        // comment, sets the flag, and only the first command key is read.
        for (qsizetype i = header + 1; i < info.size() && !isHeader(info.at(i)); ++i) {
            hasConfigFlag = hasConfigFlag || lines.at(i).text.contains(QLatin1String("--config"));
            if (!command && isKeyValue(info.at(i)) && info.at(i).key == QStringList{QStringLiteral("command")})
                command = engine::tomlStringValue(info.at(i).value);
        }
        // A header without a command key reads the same as having no entry at all.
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
    // The new block uses the file's most common line ending, so every line it adds matches the
    // rest of the file.
    const QString ending = engine::dominantLineEnding(original);
    QList<TextLine> lines = stripping(original).remaining;
    // Trailing empty lines are dropped, then exactly one empty line separates the remaining text
    // from the block. Empty input gets the block alone.
    while (!lines.isEmpty() && lines.last().text.isEmpty())
        lines.removeLast();
    if (!lines.isEmpty()) {
        engine::completeLineBreak(lines.last(), ending);
        lines.append({QString(), ending});
    }
    for (const QString &line : blockLines(binary, serverConfigPath))
        lines.append({line, ending});
    return engine::joinTextLines(lines);
}

} // namespace olvane::connectors::CodexTomlEntry
