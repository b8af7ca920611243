#pragma once

#include "engine/TomlText.h"

#include <QStringList>

namespace olvane::connectors {

using engine::TextLine;

// The lines that remain after taking the engine entry out, and whether there was one.
struct StrippedLines {
    bool found = false;
    QList<TextLine> remaining;
};

// The engine entry of a Codex config.toml: the table [mcp_servers.Olvane] (or the older
// [mcp_servers.olvane]) with its sub-tables, edited line by line so the rest of the file stays.
namespace CodexTomlEntry {

QStringList blockLines(const QString &binary, const QString &serverConfigPath);

// Removes every engine table and its sub-tables; comments that lead into the next table stay.
StrippedLines stripping(const QList<TextLine> &lines);

// Why an entry table cannot be added: the servers or the entry are written in a form a table
// header would clash with (inline table, dotted keys, array of tables). Empty when none.
QString conflictingDefinition(const QList<TextLine> &lines);

// The status word of the entry in the text (the client is installed).
QString classify(const QString &text);

// The file's new text with the entry at its end, or the conflict's reason in *error.
QString installed(const QString &text, const QString &binary, const QString &serverConfigPath, QString *error);

} // namespace CodexTomlEntry

} // namespace olvane::connectors
