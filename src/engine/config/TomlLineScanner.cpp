/*
 * Sorts each line of a TOML text into blank, comment, header, key-value, continuation or unparsed,
 * and records the table it stands in. scanTomlLines walks the lines in order and carries one
 * ValueState across them, so scanValue can tell that a later line still belongs to an open
 * multi-line string or bracket. parseKey reads bare, basic-quoted and literal-quoted dotted keys
 * for both headers and key lines. readHeader wraps parseKey to check the closing brackets.
 * parseTableHeader and unclosedValueLine reuse these results for the table editors.
 */
#include "engine/config/TomlLineScanner.h"

#include "engine/Trim.h"
#include "engine/config/TomlValue.h"

#include <algorithm>

namespace olvane::engine {

namespace {

// Only ASCII letters, digits, underscore and hyphen qualify; any other character, non-ASCII
// included, ends a bare key part.
bool isBareKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

// Moves i past blanks as isBlank defines them; i may stop at s.size().
void skipBlanks(const QString &s, qsizetype &i)
{
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
}

// Reads a dotted key starting at i; leaves i after it (and the blanks that follow).
bool parseKey(const QString &s, qsizetype &i, QStringList &parts, bool &quoted)
{
    // Each pass reads one key part, and a dot after it (blanks allowed around it) starts the next
    // part. Example: a . "b" gives {a, b} with quoted set.
    for (;;) {
        skipBlanks(s, i);
        if (i >= s.size())
            return false;
        const QChar c = s.at(i);
        if (c == QLatin1Char('"')) {
            // decodeBasicString reports through end where the closing quote ends, so i jumps past
            // it. A failed decode rejects the whole key.
            qsizetype end = 0;
            const auto decoded = decodeBasicString(s, i, &end);
            if (!decoded)
                return false;
            parts.append(*decoded);
            quoted = true;
            i = end;
        } else if (c == QLatin1Char('\'')) {
            // Literal parts have no escapes, so the text between the quotes is taken as it stands.
            // A missing closing quote fails the key.
            const qsizetype close = s.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                return false;
            parts.append(s.mid(i + 1, close - i - 1));
            quoted = true;
            i = close + 1;
        } else if (isBareKeyChar(c)) {
            const qsizetype start = i;
            while (i < s.size() && isBareKeyChar(s.at(i)))
                ++i;
            parts.append(s.mid(start, i - start));
        } else {
            return false;
        }
        skipBlanks(s, i);
        if (i < s.size() && s.at(i) == QLatin1Char('.')) {
            ++i;
            continue;
        }
        return true;
    }
}

// i is taken by value, so the caller's position does not move.
bool restIsEmptyOrComment(const QString &s, qsizetype i)
{
    skipBlanks(s, i);
    return i >= s.size() || s.at(i) == QLatin1Char('#');
}

// Where a value stands between lines: inside a multi-line string, or inside open brackets.
struct ValueState {
    enum class Mode { Normal, MultiLineBasic, MultiLineLiteral };
    Mode mode = Mode::Normal;
    int depth = 0;
    // A value goes on to the next line while a multi-line string is open or brackets are still
    // unclosed.
    bool continues() const { return mode != Mode::Normal || depth > 0; }
};

// Follows a value through one line from i; returns where its comment begins (or the line's end).
qsizetype scanValue(const QString &s, qsizetype i, ValueState &state)
{
    // at compares three characters starting at k; mid clips at the end of the string, so a shorter
    // tail never matches.
    const auto at = [&](qsizetype k, const char *token) { return s.mid(k, 3) == QLatin1String(token); };
    while (i < s.size()) {
        if (state.mode != ValueState::Mode::Normal) {
            const bool basic = state.mode == ValueState::Mode::MultiLineBasic;
            // Inside a basic multi-line string a backslash skips the next character, so an escaped
            // quote cannot close it. A step past the end simply ends the loop.
            if (basic && s.at(i) == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            // Only the delimiter that opened the string closes it; the other kind of triple quote
            // is plain content.
            if (at(i, basic ? "\"\"\"" : "'''")) {
                i += 3;
                // Up to two more quotes belong to the content.
                for (int extra = 0; extra < 2 && i < s.size() && s.at(i) == s.at(i - 1); ++extra)
                    ++i;
                state.mode = ValueState::Mode::Normal;
                continue;
            }
            ++i;
            continue;
        }
        const QChar c = s.at(i);
        // Outside strings, # starts the comment; a # inside quotes is passed over by the string
        // branches below.
        if (c == QLatin1Char('#'))
            return i;
        // Triple quotes are tested before a single quote, so """ opens a multi-line string and is
        // not read as an empty string followed by a quote.
        if (at(i, "\"\"\"")) {
            state.mode = ValueState::Mode::MultiLineBasic;
            i += 3;
        } else if (at(i, "'''")) {
            state.mode = ValueState::Mode::MultiLineLiteral;
            i += 3;
        } else if (c == QLatin1Char('"')) {
            // In a one-line basic string, escapes are skipped two characters at a time. A string
            // that never closes runs to the end of the line.
            ++i;
            while (i < s.size() && s.at(i) != QLatin1Char('"'))
                i += s.at(i) == QLatin1Char('\\') ? 2 : 1;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype close = s.indexOf(QLatin1Char('\''), i + 1);
            // A literal string jumps past its closing quote, or to the end of the line when there
            // is none.
            i = close < 0 ? s.size() : close + 1;
        } else {
            // Square and curly brackets share one depth count. A closer at depth zero is ignored,
            // so a stray bracket never makes the depth negative.
            if (c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++state.depth;
            else if ((c == QLatin1Char(']') || c == QLatin1Char('}')) && state.depth > 0)
                --state.depth;
            ++i;
        }
    }
    // The line ended with no comment outside strings, so the value text runs to the end of the
    // line.
    return s.size();
}

} // namespace

bool isBareKey(const QString &key)
{
    // An empty key is never bare, because it can only be written in quotes.
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), isBareKeyChar);
}

namespace {

struct HeaderName {
    QStringList table;
    bool array = false;
};

std::optional<HeaderName> readHeader(const QString &trimmed)
{
    HeaderName header;
    // [[ marks an array-of-tables header, and the key starts after both brackets.
    header.array = trimmed.startsWith(QLatin1String("[["));
    qsizetype i = header.array ? 2 : 1;
    bool quoted = false;
    if (!parseKey(trimmed, i, header.table, quoted))
        return std::nullopt;
    const QLatin1String close = header.array ? QLatin1String("]]") : QLatin1String("]");
    // The name must be followed by the matching closer, then only blanks or a comment. Example:
    // [a]x fails on the trailing x, and [[a] fails because "]]" is not found.
    if (trimmed.mid(i, close.size()) != close || !restIsEmptyOrComment(trimmed, i + close.size()))
        return std::nullopt;
    return header;
}

} // namespace

std::optional<QStringList> parseTableHeader(const QString &header)
{
    // Array-of-tables headers give no value, so only [table] forms yield a name.
    const auto parsed = readHeader(trimmed(header, Trim::Blanks));
    if (!parsed || parsed->array)
        return std::nullopt;
    return parsed->table;
}

QList<TomlLine> scanTomlLines(const QList<TextLine> &lines)
{
    QList<TomlLine> result;
    result.reserve(lines.size());
    ValueState state;
    TomlLine context; // the table later lines stand in
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString text = lines.at(index).text;
        // A byte-order mark at the very start would otherwise hide a header or key on the first
        // line.
        if (index == 0 && text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);

        TomlLine line;
        // Every line inherits the context of the last header, so blanks and comments are counted
        // as part of that table.
        line.table = context.table;
        line.arrayOfTables = context.arrayOfTables;
        line.unknownTable = context.unknownTable;

        // While a value is open the whole line belongs to it. The line is scanned only to update
        // the state, so nothing on it is read as a header or comment.
        if (state.continues()) {
            line.kind = TomlLine::Kind::Continuation;
            scanValue(text, 0, state);
            line.valueContinues = state.continues();
            result.append(line);
            continue;
        }

        const QString content = trimmed(text, Trim::Blanks);
        if (content.isEmpty()) {
            line.kind = TomlLine::Kind::Blank;
        } else if (content.front() == QLatin1Char('#')) {
            line.kind = TomlLine::Kind::Comment;
        } else if (content.front() == QLatin1Char('[')) {
            line.kind = TomlLine::Kind::Header;
            // An unreadable header still becomes the context, with an empty table and unknownTable
            // set. This keeps the lines under it from being counted as part of the table above.
            const auto header = readHeader(content);
            line.table = header ? header->table : QStringList();
            line.arrayOfTables = header && header->array;
            line.unknownTable = !header;
            context = line;
        } else {
            qsizetype i = 0;
            line.kind = TomlLine::Kind::Unparsed;
            // A key followed by "=" makes a key-value line. A key alone, with at most a comment
            // after it, also counts, but hasEquals stays false.
            if (parseKey(content, i, line.key, line.keyQuoted)) {
                if (i < content.size() && content.at(i) == QLatin1Char('=')) {
                    line.kind = TomlLine::Kind::KeyValue;
                    line.hasEquals = true;
                    // The state set here carries into the following lines. Example: a = [1, leaves
                    // depth 1, so the next line becomes a Continuation.
                    const qsizetype comment = scanValue(content, i + 1, state);
                    line.value = trimmed(content.mid(i + 1, comment - i - 1), Trim::Blanks);
                    line.valueContinues = state.continues();
                } else if (restIsEmptyOrComment(content, i)) {
                    line.kind = TomlLine::Kind::KeyValue;
                }
            }
            // Unparsed lines keep no partial key, so they never match a key lookup.
            if (line.kind == TomlLine::Kind::Unparsed)
                line.key.clear();
        }
        result.append(line);
    }
    return result;
}

std::optional<qsizetype> unclosedValueLine(const QList<TomlLine> &lines)
{
    // Only the last line shows whether the text ends inside a value.
    if (lines.isEmpty() || !lines.last().valueContinues)
        return std::nullopt;
    qsizetype start = lines.size() - 1;
    // Walks back over continuation lines to the line that opened the value. Example: KeyValue,
    // Continuation, Continuation (still open) gives index 0.
    while (start > 0 && lines.at(start).kind == TomlLine::Kind::Continuation)
        --start;
    return start;
}

} // namespace olvane::engine
