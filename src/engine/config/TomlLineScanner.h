#pragma once

#include "engine/TomlText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvane::engine {

// What one line of a TOML file holds, as far as the line editors need to know. The scanner
// follows strings and brackets across lines, so a "[" or "#" inside a multi-line value is
// never taken for a header or a comment.
struct TomlLine {
    enum class Kind {
        Blank,
        Comment,
        Header,       // [table] or [[array of tables]]
        KeyValue,     // key = value, or a bare key without "="
        Continuation, // a later line of a value that began above
        Unparsed,     // anything else; left as it stands
    };

    Kind kind = Kind::Blank;
    // Header: the table it opens. Other lines: the table they stand in (empty before any header).
    QStringList table;
    // The header (or the table the line stands in) is written [[…]].
    bool arrayOfTables = false;
    // The header (or the table the line stands in) could not be read as a table name.
    bool unknownTable = false;

    // KeyValue only.
    QStringList key;         // dotted keys give several parts; quoted parts decoded
    bool keyQuoted = false;  // some part was written in quotes
    bool hasEquals = false;
    QString value;           // the text after "=", trimmed, without a trailing comment
    // KeyValue and Continuation: a multi-line string or array goes on below.
    bool valueContinues = false;
};

QList<TomlLine> scanTomlLines(const QList<TextLine> &lines);

// The index of the line whose value is still open when the text ends (an array or a multi-line
// string never closed); no value when every value closes. Anything added after such a text
// would become part of that value.
std::optional<qsizetype> unclosedValueLine(const QList<TomlLine> &lines);

// The table a header text names: "[ retrieval . weights ]  # tuning" gives {retrieval, weights};
// no value when the text is not a plain [table] header.
std::optional<QStringList> parseTableHeader(const QString &header);

// A key that needs no quotes: ASCII letters, digits, "_" and "-".
bool isBareKey(const QString &key);

} // namespace olvane::engine
