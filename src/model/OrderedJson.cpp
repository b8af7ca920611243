/*
 * Builds and edits JsonValue trees, parses strict JSON into them and writes them back out in two
 * styles. parseJson decodes the bytes as strict UTF-8, and Parser then walks the text once with a
 * single moving position, keeping member order, duplicate keys and each number's exact source
 * text. writeJson and writeCanonicalJson both drive Writer. The pretty mode echoes number text and
 * every member as stored, while the canonical mode rewrites numbers through canonicalNumber, keeps
 * only the last of repeated keys, always sorts keys and reports an unwritable number through its
 * failed flag. set, rename and remove leave untouched members in their order.
 */
#include "model/OrderedJson.h"

#include "engine/SafeFile.h"
#include "model/TextOrder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace olvane::model {

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}

// Stored as decimal text, like a parsed number, so toInteger and both writers treat the two alike:
// -7 becomes "-7".
JsonValue JsonValue::integer(qint64 value)
{
    return numberText(QString::number(value));
}

// The text is not checked; pretty output writes it exactly as given.
JsonValue JsonValue::numberText(const QString &text)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_text = text;
    return v;
}

JsonValue JsonValue::string(const QString &value)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_text = value;
    return v;
}

JsonValue JsonValue::array()
{
    return array(std::vector<JsonValue>());
}

JsonValue JsonValue::object()
{
    return object(std::vector<JsonMember>());
}

JsonValue JsonValue::array(std::vector<JsonValue> items)
{
    JsonValue v;
    v.m_type = Type::Array;
    v.m_items = std::move(items);
    return v;
}

JsonValue JsonValue::object(std::vector<JsonMember> members)
{
    JsonValue v;
    v.m_type = Type::Object;
    v.m_members = std::move(members);
    return v;
}

// Tries an exact 64-bit integer first ("42" gives 42), then a double that is whole: "5.0" and
// "5e0" give 5, "1.5" gives nothing.
std::optional<qint64> JsonValue::toInteger() const
{
    if (m_type != Type::Number)
        return std::nullopt;
    bool ok = false;
    const qint64 whole = m_text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = m_text.toDouble(&ok);
    // 9e15 lies below 2^53, so every whole double under it is exact; "1e20" reads as a double but
    // gives nothing here.
    if (ok && std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 9.0e15)
        return static_cast<qint64>(real);
    return std::nullopt;
}

bool JsonValue::isArrayOfObjects() const
{
    return isArray() && std::all_of(m_items.begin(), m_items.end(), [](const JsonValue &v) { return v.isObject(); });
}

bool JsonValue::isArrayOfStrings() const
{
    return isArray() && std::all_of(m_items.begin(), m_items.end(), [](const JsonValue &v) { return v.isString(); });
}

// Searches from the back, so for {"a":1,"a":2} find("a") returns the 2.
const JsonValue *JsonValue::find(const QString &key) const
{
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        if (it->key == key)
            return &it->value;
    }
    return nullptr;
}

JsonValue *JsonValue::find(const QString &key)
{
    // Shares the const search and drops const on its result, which points into this object's own
    // members.
    return const_cast<JsonValue *>(std::as_const(*this).find(key));
}

// With members a:1, b:2, a:3, set("a", 9) leaves a:9, b:2: the first "a" keeps its place and the
// later ones are erased. An absent key is appended at the end.
void JsonValue::set(const QString &key, JsonValue value)
{
    auto first = std::find_if(m_members.begin(), m_members.end(), [&](const JsonMember &m) { return m.key == key; });
    if (first == m_members.end()) {
        m_members.push_back({key, std::move(value)});
        return;
    }
    first->value = std::move(value);
    const auto index = first - m_members.begin();
    m_members.erase(std::remove_if(m_members.begin() + index + 1, m_members.end(),
                                   [&](const JsonMember &m) { return m.key == key; }),
                    m_members.end());
}

// With members a:1, b:2, a:3, c:4, rename("a","c") leaves c:3, b:2: the name moves to the first
// "a" position, and every other "a" or "c" member is dropped.
bool JsonValue::rename(const QString &from, const QString &to)
{
    auto first = std::find_if(m_members.begin(), m_members.end(), [&](const JsonMember &m) { return m.key == from; });
    if (first == m_members.end())
        return false;
    // The value is taken from the last member named from, the one find and readers see, not from
    // the first.
    JsonMember renamed{to, *find(from)};
    const auto index = first - m_members.begin();
    m_members[index] = renamed;
    std::vector<JsonMember> kept;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (i == std::size_t(index) || (m_members[i].key != from && m_members[i].key != to))
            kept.push_back(m_members[i]);
    }
    m_members = std::move(kept);
    return true;
}

// Drops every member of that name; true when at least one was removed.
bool JsonValue::remove(const QString &key)
{
    const auto before = m_members.size();
    m_members.erase(std::remove_if(m_members.begin(), m_members.end(), [&](const JsonMember &m) { return m.key == key; }),
                    m_members.end());
    return m_members.size() != before;
}

// Compares every stored field, so numbers match by text ("5" differs from "5.0"), and member order
// and duplicate keys count.
bool JsonValue::operator==(const JsonValue &other) const
{
    return m_type == other.m_type && m_bool == other.m_bool && m_text == other.m_text && m_items == other.m_items
        && m_members == other.m_members;
}

namespace {

// Recursive descent over text it holds by reference, so the string must outlive the parser. A
// failure anywhere returns nullopt up the whole chain, and no partial value is kept.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // The text must be exactly one value with only whitespace around it: "1 2" and "01" fail on
    // the leftover text.
    std::optional<JsonValue> document()
    {
        skipSpace();
        auto value = parseValue(0);
        skipSpace();
        if (!value || m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    // Each array or object level adds one to depth; a value deeper than this fails the parse
    // instead of recursing further.
    static constexpr int MaxDepth = 512;

    // At the end, peek gives a null QChar, so the comparisons with '}', ']', ',' or ':' simply
    // fail without a separate bounds check.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Only JSON's four whitespace characters count; any other space character ends the skip and is
    // then rejected where it stands.
    void skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = m_text.at(m_pos).unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool consume(QLatin1String word)
    {
        // Near the end, mid returns a shorter view, which never equals the word, so "tru" fails.
        if (QStringView(m_text).mid(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    std::optional<JsonValue> parseValue(int depth)
    {
        // Any first character that is not a container, string or literal falls through to
        // parseNumber, which rejects it, so "+1" and "x" fail.
        if (depth > MaxDepth || atEnd())
            return std::nullopt;
        const char16_t c = peek().unicode();
        if (c == '{')
            return parseObject(depth);
        if (c == '[')
            return parseArray(depth);
        if (c == '"') {
            auto s = parseString();
            return s ? std::optional(JsonValue::string(*s)) : std::nullopt;
        }
        if (consume(QLatin1String("true")))
            return JsonValue::boolean(true);
        if (consume(QLatin1String("false")))
            return JsonValue::boolean(false);
        if (consume(QLatin1String("null")))
            return JsonValue();
        return parseNumber();
    }

    // Entered on the '{'. Duplicate keys are all kept in source order; find later resolves them to
    // the last.
    std::optional<JsonValue> parseObject(int depth)
    {
        ++m_pos;
        std::vector<JsonMember> members;
        skipSpace();
        if (peek() == QLatin1Char('}')) {
            ++m_pos;
            return JsonValue::object(std::move(members));
        }
        while (true) {
            skipSpace();
            // After a comma the loop requires a key here, so a trailing comma as in {"a":1,}
            // fails.
            if (peek() != QLatin1Char('"'))
                return std::nullopt;
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (peek() != QLatin1Char(':'))
                return std::nullopt;
            ++m_pos;
            skipSpace();
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            members.push_back({*key, std::move(*value)});
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++m_pos;
                continue;
            }
            if (peek() == QLatin1Char('}')) {
                ++m_pos;
                return JsonValue::object(std::move(members));
            }
            return std::nullopt;
        }
    }

    std::optional<JsonValue> parseArray(int depth)
    {
        ++m_pos;
        std::vector<JsonValue> items;
        skipSpace();
        if (peek() == QLatin1Char(']')) {
            ++m_pos;
            return JsonValue::array(std::move(items));
        }
        while (true) {
            skipSpace();
            // A trailing comma as in [1,] fails here, because ']' falls through to parseNumber.
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++m_pos;
                continue;
            }
            if (peek() == QLatin1Char(']')) {
                ++m_pos;
                return JsonValue::array(std::move(items));
            }
            return std::nullopt;
        }
    }

    // Entered on the opening quote. A raw control character or text that ends before the closing
    // quote gives nothing.
    std::optional<QString> parseString()
    {
        ++m_pos;
        QString out;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return out;
            if (c.unicode() < 0x20)
                return std::nullopt;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (atEnd())
                return std::nullopt;
            switch (m_text.at(m_pos++).unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            // Each escape yields one UTF-16 unit, so a surrogate pair written as two escapes joins
            // in the QString, and a lone surrogate is kept as it is.
            case 'u': {
                // Exactly four hex digits: no sign, space or "0x" that a number parser would take.
                const QStringView digits = QStringView(m_text).mid(m_pos, 4);
                // The ASCII check keeps std::isxdigit within its char range.
                const auto isHexDigit = [](QChar c) { return c.unicode() < 0x80 && std::isxdigit(c.unicode()); };
                if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
                    return std::nullopt;
                out += QChar(char16_t(digits.toUInt(nullptr, 16)));
                m_pos += 4;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Follows the JSON grammar: optional minus, then either a single 0 or a run of digits, an
    // optional fraction with digits, and an optional exponent with sign and digits. In "01" only
    // the 0 is taken, and the leftover 1 fails the caller.
    std::optional<JsonValue> parseNumber()
    {
        const qsizetype start = m_pos;
        auto digits = [this] {
            const qsizetype from = m_pos;
            while (!atEnd() && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9'))
                ++m_pos;
            return m_pos - from;
        };
        if (peek() == QLatin1Char('-'))
            ++m_pos;
        if (peek() == QLatin1Char('0'))
            ++m_pos;
        else if (digits() == 0)
            return std::nullopt;
        if (peek() == QLatin1Char('.')) {
            ++m_pos;
            if (digits() == 0)
                return std::nullopt;
        }
        if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
            ++m_pos;
            if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))
                ++m_pos;
            if (digits() == 0)
                return std::nullopt;
        }
        // The matched text is kept verbatim, so "1.50" or "1E3" are written back unchanged in
        // pretty output.
        return JsonValue::numberText(m_text.mid(start, m_pos - start));
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

// Collects runs of unescaped characters in a QString and converts each run to UTF-8 at once, so a
// surrogate pair becomes one four-byte sequence. Each escape first flushes the pending run to keep
// the output order.
void writeString(QByteArray &out, const QString &text, const JsonWriteOptions &options)
{
    out += '"';
    QString plain;
    auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char *escape = nullptr;
        switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        case '/': escape = options.escapeSlashes ? "\\/" : nullptr; break;
        default: break;
        }
        // A high surrogate is paired when a low one follows it, and a low surrogate when a high
        // one precedes it; only unpaired ones are escaped below.
        const bool pairedSurrogate = QChar::isHighSurrogate(c) ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                                               : QChar::isLowSurrogate(c) && i > 0 && text.at(i - 1).isHighSurrogate();
        if (escape) {
            flush();
            out += escape;
        } else if (c < 0x20 || (QChar::isSurrogate(c) && !pairedSurrogate)) {
            // A lone surrogate has no UTF-8 form: the escape keeps it.
            flush();
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
        } else {
            plain += QChar(c);
        }
    }
    flush();
    out += '"';
}

// The number's text in the canonical form; nothing when it has no finite double value.
std::optional<QByteArray> canonicalNumber(const QString &text)
{
    bool ok = false;
    // Only literals without '.', 'e' or 'E' try the integer path: "-0" is written "0", while
    // "12345678901234567890" overflows toLongLong and goes on to the double path.
    const bool integerLiteral = !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('E'));
    if (integerLiteral) {
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return QByteArray::number(whole);
    }
    const double real = text.toDouble(&ok);
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    // 2^63 is exact as a double; whole values below it in magnitude fit a qint64.
    constexpr double twoTo63 = 9223372036854775808.0;
    // A whole double within the qint64 range is written as an integer: "5.0" gives "5" and "1e2"
    // gives "100".
    if (real == std::trunc(real) && real >= -twoTo63 && real < twoTo63)
        return QByteArray::number(static_cast<qint64>(real));
    char buffer[64];
    // A non-whole value is written in its shortest round-trip form, so "2.50" becomes "2.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real); // shortest text that reads back the same
    return QByteArray(buffer, result.ptr - buffer);
}

// A single writer walks the whole tree; failed stays set once any number fails, and writing
// continues so the walk completes.
struct Writer {
    JsonWriteOptions options;
    bool canonical = false; // one line, numbers rewritten, the last of duplicate keys only
    bool failed = false;

    void value(QByteArray &out, const JsonValue &value, int indent)
    {
        // Pretty mode indents two spaces per level: items at depth d get 2*(d+1) spaces, and the
        // closing bracket gets 2*d.
        const QByteArray inner = canonical ? QByteArray() : QByteArray(2 * (indent + 1), ' ');
        const QByteArray closing = canonical ? QByteArray() : QByteArray(2 * indent, ' ');
        const char *open = canonical ? "" : "\n";
        const char *separator = canonical ? "," : ",\n";
        switch (value.type()) {
        case JsonValue::Type::Null: out += "null"; return;
        case JsonValue::Type::Bool: out += value.toBool() ? "true" : "false"; return;
        case JsonValue::Type::Number: {
            if (!canonical) {
                out += value.text().toLatin1();
                return;
            }
            const auto number = canonicalNumber(value.text());
            failed = failed || !number;
            out += number.value_or(QByteArray());
            return;
        }
        case JsonValue::Type::String: writeString(out, value.text(), options); return;
        case JsonValue::Type::Array: {
            if (value.items().empty()) {
                out += "[]";
                return;
            }
            out += '[';
            out += open;
            for (std::size_t i = 0; i < value.items().size(); ++i) {
                out += inner;
                this->value(out, value.items()[i], indent + 1);
                // After the last item the writer emits open (a newline, or nothing in canonical
                // mode) instead of a separator. {"a":[1]} therefore prints "{", "  \"a\": [", "
                // 1", "  ]", "}" on successive lines.
                out += i + 1 < value.items().size() ? separator : open;
            }
            out += closing + ']';
            return;
        }
        case JsonValue::Type::Object: {
            if (value.members().empty()) {
                out += "{}";
                return;
            }
            // Works through pointers, so sorting and dropping duplicates never copy or reorder the
            // stored members.
            std::vector<const JsonMember *> members;
            for (const JsonMember &m : value.members()) {
                // A reader keeps the last member of a name, so the canonical text holds only that one.
                if (!canonical || value.find(m.key) == &m.value)
                    members.push_back(&m);
            }
            // The sort is stable, so in pretty mode repeated keys keep their relative order; in
            // canonical mode each key is already unique here.
            if (options.sortKeys)
                std::stable_sort(members.begin(), members.end(),
                                 [](const JsonMember *a, const JsonMember *b) { return codePointLess(a->key, b->key); });
            out += '{';
            out += open;
            for (std::size_t i = 0; i < members.size(); ++i) {
                out += inner;
                writeString(out, members[i]->key, options);
                out += canonical ? ":" : ": ";
                this->value(out, members[i]->value, indent + 1);
                out += i + 1 < members.size() ? separator : open;
            }
            out += closing + '}';
            return;
        }
        }
    }
};

} // namespace

// Bytes that fail strict UTF-8 decoding give nothing before any parsing starts.
std::optional<JsonValue> parseJson(const QByteArray &utf8)
{
    const auto text = engine::decodeUtf8Strict(utf8, engine::ByteOrderMark::Drop);
    if (!text)
        return std::nullopt;
    return Parser(*text).document();
}

// Neither canonical nor failing: numbers are echoed as text and all duplicate members are written.
QByteArray writeJson(const JsonValue &value, JsonWriteOptions options)
{
    QByteArray out;
    Writer{options}.value(out, value, 0);
    return out;
}

std::optional<QByteArray> writeCanonicalJson(const JsonValue &value)
{
    QByteArray out;
    // Key sorting and slash escaping are forced on here, whatever the pretty writer's defaults
    // are.
    Writer writer{{.sortKeys = true, .escapeSlashes = true}, true};
    writer.value(out, value, 0);
    if (writer.failed)
        return std::nullopt;
    return out;
}

} // namespace olvane::model
