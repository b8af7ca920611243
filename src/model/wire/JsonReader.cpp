/*
 * A pull reader over one whole document in memory: the caller peeks at the next value's type, then
 * reads, enters or skips it, and strings come back as JsonString, raw bytes plus a flag for
 * whether any escape must be decoded. Errors stick: the first fail records a message and byte
 * offset and moves the cursor to the end, so every later call gives Invalid or false, and
 * errorString turns the offset into a line and column. Containers are walked by enterArray or
 * enterObject, then nextElement or nextMember until false, with m_afterOpen telling the first
 * entry from later ones and m_depth held within m_maxDepth.
 */
#include "model/wire/JsonReader.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace olvane::model::wire {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of a \uXXXX escape whose four digits start at p (already checked).
char16_t hexUnit(const char *p)
{
    // Four hex digits make one UTF-16 unit, e.g. "00e9" gives 0x00E9.
    return char16_t(hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]));
}

bool isHexQuad(const char *p)
{
    // Callers check first that four bytes remain.
    return hexValue(p[0]) >= 0 && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0 && hexValue(p[3]) >= 0;
}

// Length of the well-formed UTF-8 sequence at p, or 0 when it is not one (overlong forms,
// surrogates and code points above U+10FFFF included).
int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After E0 the second byte must be A0 or more, refusing overlong forms; after ED it must
        // be at most 9F, keeping out the surrogates D800 to DFFF.
        if (lead == 0xe0)
            secondLow = 0xa0;
        else if (lead == 0xed)
            secondHigh = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // After F0 the second byte must be 90 or more, and after F4 at most 8F, so nothing passes
        // U+10FFFF; leads of F5 and above are refused.
        if (lead == 0xf0)
            secondLow = 0x90;
        else if (lead == 0xf4)
            secondHigh = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the document.
    if (end - p < length)
        return 0;
    if (p[1] < secondLow || p[1] > secondHigh)
        return 0;
    // The third and fourth bytes need only the 10xxxxxx form; the second byte's range was checked
    // above.
    for (int i = 2; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    }
    return length;
}

// Whether any of eight bytes needs a closer look inside a string: a quote, a backslash, a control
// character or a byte of a multi-byte sequence.
bool hasStringSpecial(quint64 v)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    // hasZero sets a high bit when some byte of x is zero; XOR with a byte repeated eight times
    // zeroes exactly the lanes equal to that byte.
    const auto hasZero = [](quint64 x) { return (x - ones) & ~x & highs; };
    const quint64 quote = hasZero(v ^ (ones * '"'));
    const quint64 backslash = hasZero(v ^ (ones * '\\'));
    // A high bit appears when some byte is below 0x20, and v & highs flags bytes of 0x80 and up. A
    // false alarm only sends the bytes to the byte-by-byte loop, which decides exactly.
    const quint64 control = (v - ones * 0x20) & ~v & highs;
    return (quote | backslash | control | (v & highs)) != 0;
}

bool isStringSpecial(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

} // namespace

bool JsonString::equals(QLatin1StringView ascii) const
{
    // Without escapes the raw bytes are compared as they stand, a byte comparison that is right
    // when ascii holds only ASCII; otherwise the text is decoded first.
    if (!m_escaped)
        return m_raw == QByteArrayView(ascii.data(), ascii.size());
    return toString() == ascii;
}

QChar *JsonString::decodeInto(QChar *out) const
{
    // Stateless, every run would be a "start" whose U+FEFF the decoder drops as a byte order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const char *p = m_raw.data();
    const char *const end = p + m_raw.size();
    while (p < end) {
        // Only escaped strings are searched for backslashes; plain ones decode in one run.
        const char *backslash = m_escaped ? static_cast<const char *>(std::memchr(p, '\\', end - p)) : nullptr;
        const char *runEnd = backslash ? backslash : end;
        // Decodes straight into the caller's buffer, which must have room; toString sizes it with
        // maxDecodedSize.
        out = utf8.appendToBuffer(out, QByteArrayView(p, runEnd));
        if (!backslash)
            break;
        // Skips the backslash and its letter; scanString has already checked both, and the four
        // hex digits after a u.
        p = backslash + 2;
        switch (backslash[1]) {
        case 'b': *out++ = u'\b'; break;
        case 'f': *out++ = u'\f'; break;
        case 'n': *out++ = u'\n'; break;
        case 'r': *out++ = u'\r'; break;
        case 't': *out++ = u'\t'; break;
        case 'u': {
            const char16_t unit = hexUnit(p);
            p += 4;
            if (QChar::isHighSurrogate(unit) && end - p >= 6 && p[0] == '\\' && p[1] == 'u'
                && QChar::isLowSurrogate(hexUnit(p + 2))) {
                *out++ = QChar(unit);
                *out++ = QChar(hexUnit(p + 2));
                p += 6;
            } else if (QChar::isSurrogate(unit)) {
                *out++ = QChar(QChar::ReplacementCharacter);
            } else {
                *out++ = QChar(unit);
            }
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            *out++ = QLatin1Char(backslash[1]);
        }
    }
    return out;
}

QString JsonString::toString() const
{
    // QString::fromUtf8 would take a leading U+FEFF for a byte order mark and drop it.
    if (!m_escaped && !m_raw.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(m_raw);
    // Decodes into a buffer of the upper bound, then cuts it to what was written.
    QString text(maxDecodedSize(), Qt::Uninitialized);
    QChar *const end = decodeInto(text.data());
    text.truncate(end - text.constData());
    return text;
}

QByteArray JsonString::toUtf8() const
{
    // Unescaped bytes from scanString were already checked as well-formed UTF-8, so they are
    // copied as they stand.
    return m_escaped ? toString().toUtf8() : m_raw.toByteArray();
}

// m_begin stays at the document's start, so error offsets and columns count a skipped byte order
// mark.
JsonReader::JsonReader(QByteArrayView document, int maxDepth)
    : m_begin(document.data())
    , m_pos(document.data())
    , m_end(document.data() + document.size())
    , m_maxDepth(maxDepth)
{
    // A byte order mark is not part of JSON, but editors on some systems add one.
    if (document.startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
}

void JsonReader::skipWhitespace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

void JsonReader::fail(const char *message)
{
    fail(message, m_pos - m_begin);
}

void JsonReader::fail(const char *message, qsizetype offset)
{
    // Only the first error is kept; later ones are ignored.
    if (failed())
        return;
    m_errorMessage = message;
    m_errorOffset = offset;
    // With the cursor at the end, every later read stops.
    m_pos = m_end;
}

QString JsonReader::errorString() const
{
    if (!failed())
        return {};
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < m_errorOffset; ++i) {
        if (m_begin[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("JSON error at line %1, column %2: %3")
        .arg(line)
        .arg(m_errorOffset - lineStart + 1)
        .arg(QLatin1StringView(m_errorMessage));
}

bool JsonReader::expect(char c, const char *what)
{
    skipWhitespace();
    if (m_pos < m_end && *m_pos == c) {
        ++m_pos;
        return true;
    }
    // At the end of the data, that is reported instead of what was expected.
    fail(m_pos < m_end ? what : "unexpected end of data");
    return false;
}

JsonReader::Type JsonReader::peek()
{
    if (failed())
        return Type::Invalid;
    skipWhitespace();
    if (m_pos == m_end) {
        fail("unexpected end of data");
        return Type::Invalid;
    }
    // Only the first byte is looked at; a literal's spelling and a number's grammar are checked
    // when the value is read.
    switch (*m_pos) {
    case '{': return Type::Object;
    case '[': return Type::Array;
    case '"': return Type::String;
    case 't': return Type::True;
    case 'f': return Type::False;
    case 'n': return Type::Null;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        return Type::Number;
    default:
        fail("expected a value");
        return Type::Invalid;
    }
}

bool JsonReader::checkDepth(qsizetype depth)
{
    // A maxDepth of zero or less means no limit.
    if (m_maxDepth > 0 && depth > m_maxDepth) {
        fail("nesting too deep");
        return false;
    }
    return true;
}

bool JsonReader::enter(Type type, const char *expected)
{
    if (peek() != type) {
        fail(expected);
        return false;
    }
    // The depth is checked before the bracket is consumed, so a refused container's error points
    // at its bracket.
    if (!checkDepth(m_depth + 1))
        return false;
    ++m_depth;
    ++m_pos;
    // The next nextElement or nextMember expects no comma.
    m_afterOpen = true;
    return true;
}

bool JsonReader::enterArray()
{
    return enter(Type::Array, "expected an array");
}

bool JsonReader::enterObject()
{
    return enter(Type::Object, "expected an object");
}

bool JsonReader::advanceInContainer(char close, const char *expected)
{
    if (failed())
        return false;
    skipWhitespace();
    if (m_pos == m_end) {
        fail("unexpected end of data");
        return false;
    }
    // Cleared on every call, so only the first entry may come without a comma.
    const bool first = std::exchange(m_afterOpen, false);
    // The closing bracket ends the container, also when it is empty. False is also returned on an
    // error; failed() tells the two apart.
    if (*m_pos == close) {
        ++m_pos;
        --m_depth;
        return false;
    }
    if (first)
        return true;
    // Later entries need a comma: in "[1 2]" the second element fails here. A trailing comma, as
    // in "[1,]", returns true, and the value read next fails on ']'.
    if (*m_pos != ',') {
        fail(expected);
        return false;
    }
    ++m_pos;
    return true;
}

bool JsonReader::nextElement()
{
    return advanceInContainer(']', "expected ',' or ']'");
}

bool JsonReader::nextMember(JsonString &key)
{
    // Leaves the cursor at the member's value, past its key and colon.
    return advanceInContainer('}', "expected ',' or '}'") && scanMemberName(key);
}

bool JsonReader::scanMemberName(JsonString &key)
{
    skipWhitespace();
    if (m_pos == m_end || *m_pos != '"') {
        fail(m_pos == m_end ? "unexpected end of data" : "expected a member name in double quotes");
        return false;
    }
    return scanString(key) && expect(':', "expected ':' after a member name");
}

bool JsonReader::readString(JsonString &out)
{
    if (peek() != Type::String) {
        fail("expected a string");
        return false;
    }
    return scanString(out);
}

bool JsonReader::readString(QString &out)
{
    JsonString value;
    if (!readString(value))
        return false;
    out = value.toString();
    return true;
}

bool JsonReader::readNumberText(QByteArrayView &out)
{
    if (peek() != Type::Number) {
        fail("expected a number");
        return false;
    }
    const char *start = m_pos;
    if (!scanNumber())
        return false;
    out = QByteArrayView(start, m_pos);
    return true;
}

bool JsonReader::readBool(bool &out)
{
    const Type type = peek();
    if (type != Type::True && type != Type::False) {
        fail("expected a boolean");
        return false;
    }
    out = type == Type::True;
    // peek saw only the first letter; scanLiteral checks the whole word, so a document ending in
    // "tru" fails.
    return scanLiteral(out ? "true" : "false");
}

bool JsonReader::readNull()
{
    if (peek() != Type::Null) {
        fail("expected null");
        return false;
    }
    return scanLiteral("null");
}

bool JsonReader::readNumber(double &out)
{
    QByteArrayView text;
    if (!readNumberText(text))
        return false;
    const char *start = text.data();
    // from_chars reads independently of the locale; the text has already passed scanNumber.
    const auto [end, error] = std::from_chars(start, start + text.size(), out);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: strtod gives infinity or zero with the number's sign. The C
        // locale keeps the decimal point a point whatever the user's locale.
        const QByteArray terminated = text.toByteArray();
        const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
        out = strtod_l(terminated.constData(), nullptr, c);
        freelocale(c);
    }
    return true;
}

bool JsonReader::readStringOrSkip(JsonString &out)
{
    if (peek() == Type::String)
        return scanString(out);
    // Returns false both when a non-string was skipped and on an error.
    skipValue();
    return false;
}

bool JsonReader::readNumberOrSkip(double &out)
{
    if (peek() == Type::Number)
        return readNumber(out);
    skipValue();
    return false;
}

bool JsonReader::scanString(JsonString &out)
{
    const char *const open = m_pos;
    const char *p = m_pos + 1;
    bool escaped = false;
    for (;;) {
        // Reads eight bytes at a time while eight remain; memcpy reads them without any alignment
        // requirement.
        while (m_end - p >= 8) {
            quint64 v;
            std::memcpy(&v, p, 8);
            if (hasStringSpecial(v))
                break;
            p += 8;
        }
        // Then goes byte by byte to the exact special byte, or to the end.
        while (p < m_end && !isStringSpecial(static_cast<unsigned char>(*p)))
            ++p;
        if (p == m_end) {
            // An unterminated string is reported at its opening quote.
            fail("unterminated string", open - m_begin);
            return false;
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            break;
        if (c == '\\') {
            escaped = true;
            if (m_end - p < 2) {
                fail("unterminated string", open - m_begin);
                return false;
            }
            switch (p[1]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                p += 2;
                break;
            case 'u':
                if (m_end - p < 6 || !isHexQuad(p + 2)) {
                    fail("\\u must be followed by four hexadecimal digits", p - m_begin);
                    return false;
                }
                p += 6;
                break;
            default:
                fail("invalid escape sequence", p - m_begin);
                return false;
            }
        } else if (c < 0x20) {
            fail("control character inside a string", p - m_begin);
            return false;
        } else {
            // A non-ASCII byte must start a well-formed sequence, which is then passed over whole.
            const int length = utf8SequenceLength(reinterpret_cast<const unsigned char *>(p),
                                                  reinterpret_cast<const unsigned char *>(m_end));
            if (length == 0) {
                fail("invalid UTF-8", p - m_begin);
                return false;
            }
            p += length;
        }
    }
    // The text between the quotes, with a flag for whether any escape was seen, so plain strings
    // skip decoding.
    out = JsonString(QByteArrayView(open + 1, p), escaped);
    m_pos = p + 1;
    return true;
}

bool JsonReader::scanNumber()
{
    const char *p = m_pos;
    const auto isDigit = [this](const char *at) { return at < m_end && *at >= '0' && *at <= '9'; };
    if (p < m_end && *p == '-')
        ++p;
    // A leading zero stands alone: in "012" only "0" is read, and the 1 is left to the next call,
    // where it fails.
    if (p < m_end && *p == '0') {
        ++p;
    } else if (isDigit(p)) {
        while (isDigit(p))
            ++p;
    } else {
        fail("invalid number", p - m_begin);
        return false;
    }
    if (p < m_end && *p == '.') {
        ++p;
        if (!isDigit(p)) {
            fail("invalid number: digits must follow the decimal point", p - m_begin);
            return false;
        }
        while (isDigit(p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (!isDigit(p)) {
            fail("invalid number: digits must follow the exponent", p - m_begin);
            return false;
        }
        while (isDigit(p))
            ++p;
    }
    m_pos = p;
    return true;
}

bool JsonReader::scanLiteral(QByteArrayView word)
{
    // The literal must be there in full; the view ends at m_end, so nothing past the document is
    // read.
    if (QByteArrayView(m_pos, m_end).startsWith(word)) {
        m_pos += word.size();
        return true;
    }
    fail("expected a value");
    return false;
}

bool JsonReader::skipValue()
{
    // Iterative, so a deeply nested value costs memory for its depth, never stack.
    QVarLengthArray<char, 64> open;
    JsonString key;
    for (;;) {
        switch (peek()) {
        case Type::Invalid:
            return !failed();
        case Type::Object:
            // Counts the reader's depth plus the containers already opened inside this value.
            if (!checkDepth(m_depth + open.size() + 1))
                return false;
            ++m_pos;
            skipWhitespace();
            // An empty object is a complete value at once.
            if (m_pos < m_end && *m_pos == '}') {
                ++m_pos;
                break;
            }
            // Reads the first key and colon; the loop goes on to its value.
            if (!scanMemberName(key))
                return false;
            open.append('}');
            continue;
        case Type::Array:
            if (!checkDepth(m_depth + open.size() + 1))
                return false;
            ++m_pos;
            skipWhitespace();
            if (m_pos < m_end && *m_pos == ']') {
                ++m_pos;
                break;
            }
            open.append(']');
            continue;
        case Type::String: {
            JsonString ignored;
            if (!scanString(ignored))
                return !failed();
            break;
        }
        case Type::Number:
            if (!scanNumber())
                return !failed();
            break;
        case Type::True:
            if (!scanLiteral("true"))
                return !failed();
            break;
        case Type::False:
            if (!scanLiteral("false"))
                return !failed();
            break;
        case Type::Null:
            if (!scanLiteral("null"))
                return !failed();
            break;
        }
        // A value is complete: close what it completes, up to the next value or the end.
        bool anotherValue = false;
        // Pops one entry per closing bracket found; on a comma it goes back for the next value,
        // reading a key first inside an object. For {"a":[1,2]}: after 2, ']' and then '}' pop,
        // and open is empty.
        while (!open.isEmpty() && !anotherValue) {
            skipWhitespace();
            if (m_pos == m_end) {
                fail("unexpected end of data");
                return !failed();
            }
            const char close = open.back();
            if (*m_pos == close) {
                ++m_pos;
                open.removeLast();
            } else if (*m_pos == ',') {
                ++m_pos;
                if (close == '}' && !scanMemberName(key))
                    return !failed();
                anotherValue = true;
            } else {
                fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
                return !failed();
            }
        }
        // Open is empty, so the whole skipped value has been read.
        if (!anotherValue)
            return !failed();
    }
}

bool JsonReader::finish()
{
    if (!failed()) {
        skipWhitespace();
        // Only whitespace may follow the document.
        if (m_pos != m_end)
            fail("unexpected data after the end of the document");
    }
    return !failed();
}

} // namespace olvane::model::wire
