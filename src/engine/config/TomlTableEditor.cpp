/*
 * Edits one TOML table line by line and leaves every other line as it was. Each public function
 * builds a Document, which splits the text, scans it with scanTomlLines and parses the header text
 * into a table path. checkEditable refuses forms a line edit could get wrong. extent then finds
 * the table's header and the line where its span ends. replaceTable rebuilds the line list around
 * that span, setTableKey replaces or inserts one key line, and tableEntries only reads.
 */
#include "engine/config/TomlTableEditor.h"

#include "engine/TomlText.h"
#include "engine/config/TomlLineScanner.h"

#include <algorithm>

namespace olvane::engine::toml {

namespace {

// True when prefix equals the first elements of list; an empty prefix matches any list.
bool startsWith(const QStringList &list, const QStringList &prefix)
{
    return prefix.size() <= list.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
}

// True when either path contains the other, such as {a} and {a, b}; equal paths are related too.
bool related(const QStringList &a, const QStringList &b)
{
    return startsWith(a, b) || startsWith(b, a);
}

bool isOwnHeader(const TomlLine &line, const QStringList &table)
{
    // Unreadable and [[…]] headers never count as the table, even when their name matches.
    return line.kind == TomlLine::Kind::Header && !line.unknownTable && !line.arrayOfTables && line.table == table;
}

bool inTable(const TomlLine &line, const QStringList &table)
{
    // Same test as isOwnHeader, but for any line: it must stand under a readable, plain header of
    // exactly this table.
    return !line.unknownTable && !line.arrayOfTables && line.table == table;
}

// A text split into lines, with what each line holds and the table an edit is about.
struct Document {
    QList<TextLine> lines;
    QList<TomlLine> scanned;
    // Taken from dominantLineEnding over the existing lines; every line added here gets it.
    QString lineEnd;
    QString header;
    // Empty when the header text is not a plain [table]; checkEditable refuses that case first.
    QStringList table;

    Document(const QString &text, const QString &headerText)
        : lines(splitTextLines(text))
        , scanned(scanTomlLines(lines))
        , lineEnd(dominantLineEnding(lines))
        , header(headerText)
        , table(parseTableHeader(headerText).value_or(QStringList()))
    {
    }

    // The header of the table and the index of the line that ends it; the header moves to a
    // repeat of itself met before any other header. No header: -1.
    std::pair<qsizetype, qsizetype> extent() const
    {
        // Example: headers [a] at 0, [a] at 5 and [b] at 9 give {5, 9}. The repeat at 5 is met
        // before [b], so it becomes the start, and a later [a] after [b] is never reached.
        qsizetype start = -1;
        for (qsizetype i = 0; i < scanned.size(); ++i) {
            if (isOwnHeader(scanned.at(i), table)) {
                start = i;
                break;
            }
        }
        if (start < 0)
            return {-1, lines.size()};
        for (qsizetype i = start + 1; i < scanned.size(); ++i) {
            if (scanned.at(i).kind != TomlLine::Kind::Header)
                continue;
            if (!isOwnHeader(scanned.at(i), table))
                return {start, i};
            start = i;
        }
        return {start, lines.size()};
    }

    PatchError refusal(qsizetype index, const QString &form) const
    {
        // Line numbers in the message count from 1.
        return PatchError::unsupportedForm(header, QStringLiteral("line %1 uses %2").arg(index + 1).arg(form));
    }

    // Whether the table can be edited line by line; `keys` are the keys the edit sets.
    std::optional<PatchError> checkEditable(const QStringList &keys) const
    {
        if (table.isEmpty())
            return PatchError::unsupportedForm(header, QStringLiteral("it is not a plain table name"));
        // An unclosed value at the end would swallow anything appended after it, so the edit is
        // refused outright.
        if (const auto open = unclosedValueLine(scanned))
            return PatchError::unsupportedForm(header, QStringLiteral("line %1 starts a value that is never closed").arg(*open + 1));
        for (qsizetype i = 0; i < scanned.size(); ++i) {
            const TomlLine &line = scanned.at(i);
            // An array of tables at this table or at any parent is refused, such as [[a]] when
            // editing [a.b].
            if (line.kind == TomlLine::Kind::Header && line.arrayOfTables && startsWith(table, line.table))
                return refusal(i, QStringLiteral("an array of tables"));
            // Only key lines under readable headers, with a key, can conflict.
            if (line.kind != TomlLine::Kind::KeyValue || line.unknownTable || line.key.isEmpty())
                continue;
            if (startsWith(line.table, table)) {
                // Inside the table itself (or a sub-table): only the edited keys matter.
                if (line.table != table || !keys.contains(line.key.first()))
                    continue;
                if (line.keyQuoted)
                    return refusal(i, QStringLiteral("a quoted key"));
                if (line.key.size() > 1)
                    return refusal(i, QStringLiteral("a dotted key"));
                if (line.valueContinues)
                    return refusal(i, QStringLiteral("a value on several lines"));
                continue;
            }
            // A line outside the table whose full dotted path overlaps it defines the same table
            // another way. Examples: b.c = 1 under [a] when editing [a.b], b = {…} under [a], or a
            // = 1 at the top when editing [a.b].
            if (related(line.table + line.key, table)) {
                if (line.key.size() > 1)
                    return refusal(i, QStringLiteral("a dotted key"));
                return refusal(i, line.value.startsWith(QLatin1Char('{')) ? QStringLiteral("an inline table")
                                                                          : QStringLiteral("a value of the same name"));
            }
        }
        return std::nullopt;
    }

    TextLine newLine(const QString &text) const { return {text, lineEnd}; }

    // Appends `block` after one empty line; the last block line ends as `lastEnding` says.
    void append(const QStringList &block, bool endWithLineBreak)
    {
        // The last line may lack a line break, so it gets one before the blank separator is added.
        if (!lines.isEmpty())
            completeLineBreak(lines.last(), lineEnd);
        lines.append(newLine(QString()));
        for (const QString &text : block)
            lines.append(newLine(text));
        // Dropping the ending leaves the file without a final line break.
        if (!endWithLineBreak)
            lines.last().ending.clear();
    }

    QString text() const { return joinTextLines(lines); }
};

} // namespace

QList<TableEntry> tableEntries(const QString &text, const QString &header)
{
    // Quoted keys, dotted keys and bare keys without "=" are skipped. Repeats of the table after
    // other tables are read as well, because inTable looks only at each line's table.
    const Document document(text, header);
    QList<TableEntry> entries;
    for (const TomlLine &line : document.scanned) {
        if (line.kind == TomlLine::Kind::KeyValue && line.hasEquals && !line.keyQuoted && line.key.size() == 1
            && inTable(line, document.table))
            entries.append({line.key.first(), line.value});
    }
    return entries;
}

std::optional<PatchError> tableEditRefusal(const QString &text, const QString &header)
{
    // With an empty key list the table's own key lines are never judged; only refusals about its
    // surroundings remain.
    return Document(text, header).checkEditable({});
}

PatchedText replaceTable(const QString &text, const QString &header, const QStringList &body, const QStringList &keys)
{
    Document document(text, header);
    if (const auto error = document.checkEditable(keys))
        return PatchedText::failure(*error);

    const QStringList block = QStringList{header} + body;
    const auto [start, end] = document.extent();
    if (start < 0) {
        // No header exists yet, so the block is appended after one blank line and ends with a line
        // break.
        document.append(block, true);
        return PatchedText::success(document.text());
    }
    QList<TextLine> lines = document.lines.mid(0, start);
    for (const QString &line : block)
        lines.append(document.newLine(line));
    // A blank separator is added only when another header follows.
    if (end < document.lines.size()) {
        lines.append(document.newLine(QString()));
        lines.append(document.lines.mid(end));
    }
    return PatchedText::success(joinTextLines(lines));
}

PatchedText setTableKey(const QString &text, const QString &header, const QString &key, const QString &value,
                        KeyEdit options)
{
    Document document(text, header);
    if (const auto error = document.checkEditable({key}))
        return PatchedText::failure(*error);
    // Tested after checkEditable, so the table's refusals come first. A key that would need quotes
    // is refused rather than written bare.
    if (!isBareKey(key))
        return PatchedText::failure(PatchError::unsupportedForm(header, QStringLiteral("the key is not a plain key")));

    // value is written as given, so callers must pass TOML text, such as an already quoted string.
    const QString keyLine = key + QStringLiteral(" = ") + value;
    const auto [start, end] = document.extent();
    if (start < 0) {
        document.append({header, keyLine}, options.appendedTableEndsWithLineBreak);
        return PatchedText::success(document.text());
    }
    // Searches only the table's own span below its header, and the first match wins. A line
    // holding only the key counts only when bareKeyLineCounts is set.
    for (qsizetype i = start + 1; i < end; ++i) {
        const TomlLine &line = document.scanned.at(i);
        if (line.kind == TomlLine::Kind::KeyValue && line.key == QStringList{key}
            && (line.hasEquals || options.bareKeyLineCounts)) {
            document.lines[i].text = keyLine;
            return PatchedText::success(document.text());
        }
    }
    TextLine &headerLine = document.lines[start];
    // The inserted line takes the header's old ending, and the header gets a full line break. A
    // header that ended the file without a final break therefore leaves the new last line without
    // one too.
    const TextLine inserted{keyLine, headerLine.ending};
    completeLineBreak(headerLine, document.lineEnd);
    document.lines.insert(start + 1, inserted);
    return PatchedText::success(document.text());
}

} // namespace olvane::engine::toml
