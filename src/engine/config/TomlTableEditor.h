#pragma once

#include "engine/config/PatchError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace olvane::engine {

// Line-based edits of one table of a TOML text. Every line outside the edited lines comes back
// byte for byte, with its own line end; new lines take the file's line end (CRLF or LF).
// A header is recognised however it is spaced, commented or quoted. An edit that a line edit
// cannot make safely (the table also set by dotted keys or an inline table elsewhere, an array
// of tables of that name, or an edited key that is quoted, dotted or spans several lines)
// fails with PatchError::Kind::UnsupportedForm instead of producing a file the engine rejects.
namespace toml {

// One key line of a table, as read: the value is the text after "=", trimmed, without comment.
struct TableEntry {
    QString key;
    QString value;
};

// The plain (bare, one-part) keys with "=" of every occurrence of the table, in file order.
// `header` is the table's header text, e.g. "[retrieval.weights]".
QList<TableEntry> tableEntries(const QString &text, const QString &header);

// Why the table cannot be edited line by line at all (set elsewhere by an inline table or dotted
// keys, an array of tables of that name, a text that ends inside an open value); the table's own
// key lines are not judged. No value when it can be.
std::optional<PatchError> tableEditRefusal(const QString &text, const QString &header);

// Replaces the whole table (from its header to the next header) by the header, `body` and one
// empty line, or appends it after one empty line. `keys` are the keys the body sets.
PatchedText replaceTable(const QString &text, const QString &header, const QStringList &body, const QStringList &keys);

struct KeyEdit {
    // A line holding only the key, without "=", is taken for the key line and replaced.
    bool bareKeyLineCounts = false;
    // A table appended at the end gets a final line break.
    bool appendedTableEndsWithLineBreak = true;
};

// Replaces the first line of the table that sets `key` by "key = value", or inserts that line
// directly under the header, or appends the table with that line.
PatchedText setTableKey(const QString &text, const QString &header, const QString &key, const QString &value,
                        KeyEdit options = {});

} // namespace toml
} // namespace olvane::engine
