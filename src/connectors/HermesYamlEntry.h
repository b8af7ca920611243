#pragma once

#include "connectors/CodexTomlEntry.h"

namespace olvane::connectors {

// The engine entry of a Hermes config.yaml: the key "Olvane:" (or the older "olvane:") directly
// under the top-level "mcp_servers:" mapping, edited line by line.
namespace HermesYamlEntry {

QStringList blockLines(const QString &binary, const QString &serverConfigPath);

// A YAML double-quoted scalar with its quotes; every control character escaped.
QString yamlDoubleQuoted(const QString &value);

// The text of a scalar written after a key's colon: double-quoted, single-quoted or plain (its
// comment dropped). Empty for a quoted scalar that is not closed or holds a bad escape.
QString scalarValue(const QString &written);

// The index of the top-level "mcp_servers:" line, -1 when there is none. An inline value makes
// *inlineError the sentence to show.
qsizetype mcpServersKeyLine(const QList<TextLine> &lines, const QString &filePath, QString *inlineError);

StrippedLines stripping(const QList<TextLine> &lines);

QString classify(const QString &text);

// The new text with the entry as the mapping's first child, or the reason in *error.
QString installed(const QString &text, const QString &filePath, const QString &binary, const QString &serverConfigPath,
                  QString *error);

// The text without the entry (and without an "mcp_servers:" it leaves empty); found tells
// whether there was one.
QString removed(const QString &text, bool *found);

} // namespace HermesYamlEntry

} // namespace olvane::connectors
