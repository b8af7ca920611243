#include "model/wire/JsonReader.h"

namespace olvane::model::wire {

namespace {

constexpr int MaxDepth = 512;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

} // namespace

JsonReader::JsonReader(QByteArrayView json)
    : m_begin(json.data()), m_pos(json.data()), m_end(json.data() + json.size())
{
    if (json.startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
}

bool JsonReader::fail(const char *what)
{
    if (m_error.isEmpty()) {
        m_error = QStringLiteral("invalid JSON at byte %1: %2")
                      .arg(qint64(m_pos - m_begin))
                      .arg(QLatin1String(what));
    }
    m_pos = m_end;
    return false;
}

void JsonReader::skipSpace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

JsonReader::Token JsonReader::peek()
{
    if (failed())
        return Token::Invalid;
    skipSpace();
    if (m_pos == m_end) {
        fail("unexpected end of input");
        return Token::Invalid;
    }
    switch (*m_pos) {
    case 'n':
        return Token::Null;
    case 't':
    case 'f':
        return Token::Bool;
    case '"':
        return Token::String;
    case '[':
        return Token::Array;
    case '{':
        return Token::Object;
    case '-':
        return Token::Number;
    default:
        if (isDigit(*m_pos))
            return Token::Number;
        fail("unexpected character");
        return Token::Invalid;
    }
}

bool JsonReader::expectLiteral(const char *literal, qsizetype length)
{
    if (m_end - m_pos < length || QByteArrayView(m_pos, length) != QByteArrayView(literal, length))
        return fail("invalid literal");
    m_pos += length;
    return true;
}

bool JsonReader::readNull()
{
    if (peek() != Token::Null)
        return fail("expected null");
    return expectLiteral("null", 4);
}

bool JsonReader::readBool(bool &value)
{
    if (peek() != Token::Bool)
        return fail("expected a boolean");
    value = *m_pos == 't';
    return value ? expectLiteral("true", 4) : expectLiteral("false", 5);
}

bool JsonReader::readNumber(Number &number)
{
    if (peek() != Token::Number)
        return fail("expected a number");
    const char *p = m_pos;
    bool integral = true;
    if (*p == '-')
        ++p;
    if (p < m_end && *p == '0') {
        ++p;
    } else if (p < m_end && isDigit(*p)) {
        while (p < m_end && isDigit(*p))
            ++p;
    } else {
        return fail("invalid number");
    }
    if (p < m_end && *p == '.') {
        integral = false;
        ++p;
        if (p == m_end || !isDigit(*p))
            return fail("invalid number");
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        integral = false;
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p == m_end || !isDigit(*p))
            return fail("invalid number");
        while (p < m_end && isDigit(*p))
            ++p;
    }
    number.text = QByteArrayView(m_pos, p - m_pos);
    number.integral = integral;
    m_pos = p;
    return true;
}

bool JsonReader::scanString(QByteArrayView &raw, bool &escaped)
{
    // m_pos is at the opening quote.
    const char *p = m_pos + 1;
    const char *start = p;
    unsigned char highBits = 0;
    escaped = false;
    for (;;) {
        while (p < m_end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            highBits |= c;
            ++p;
        }
        if (p == m_end) {
            m_pos = p;
            return fail("unterminated string");
        }
        if (*p == '"')
            break;
        if (*p == '\\') {
            escaped = true;
            p += 2;
            if (p > m_end) {
                m_pos = m_end;
                return fail("unterminated string");
            }
            continue;
        }
        m_pos = p;
        return fail("control character in string");
    }
    raw = QByteArrayView(start, p - start);
    m_pos = p + 1;
    if (!escaped && (highBits & 0x80) && !raw.isValidUtf8()) {
        m_pos = start;
        return fail("invalid UTF-8 in string");
    }
    return true;
}

bool JsonReader::appendUnescaped(QByteArrayView raw, QString &out)
{
    out.reserve(out.size() + raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        qsizetype next = raw.indexOf('\\', i);
        if (next < 0)
            next = raw.size();
        if (next > i) {
            const QByteArrayView segment = raw.sliced(i, next - i);
            if (!segment.isValidUtf8())
                return fail("invalid UTF-8 in string");
            out += QString::fromUtf8(segment);
        }
        if (next == raw.size())
            break;
        const char kind = raw.at(next + 1);
        i = next + 2;
        switch (kind) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            if (raw.size() - i < 4)
                return fail("invalid \\u escape");
            int unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int digit = hexValue(raw.at(i + k));
                if (digit < 0)
                    return fail("invalid \\u escape");
                unit = unit * 16 + digit;
            }
            i += 4;
            out += QChar(char16_t(unit));
            break;
        }
        default:
            return fail("invalid escape in string");
        }
    }
    return true;
}

bool JsonReader::readString(QString &value)
{
    if (peek() != Token::String)
        return fail("expected a string");
    QByteArrayView raw;
    bool escaped = false;
    if (!scanString(raw, escaped))
        return false;
    if (!escaped) {
        value = QString::fromUtf8(raw);
        return true;
    }
    value.clear();
    return appendUnescaped(raw, value);
}

bool JsonReader::unescapeKey(QByteArrayView raw)
{
    QString text;
    if (!appendUnescaped(raw, text))
        return false;
    const QByteArray utf8 = text.toUtf8();
    m_keyBuffer.clear();
    m_keyBuffer.append(utf8.constData(), utf8.size());
    m_key = QByteArrayView(m_keyBuffer.data(), m_keyBuffer.size());
    return true;
}

bool JsonReader::enter(Token container, const char *expected)
{
    if (peek() != container)
        return fail(expected);
    if (++m_depth > MaxDepth)
        return fail("nesting too deep");
    ++m_pos;
    m_first.append(true);
    return true;
}

bool JsonReader::beginObject() { return enter(Token::Object, "expected an object"); }

bool JsonReader::beginArray() { return enter(Token::Array, "expected an array"); }

void JsonReader::leave()
{
    ++m_pos;
    --m_depth;
    m_first.removeLast();
}

JsonReader::Step JsonReader::nextMember()
{
    if (failed())
        return Step::Failed;
    skipSpace();
    if (m_pos == m_end) {
        fail("unterminated object");
        return Step::Failed;
    }
    if (m_first.last()) {
        if (*m_pos == '}') {
            leave();
            return Step::End;
        }
    } else {
        if (*m_pos == '}') {
            leave();
            return Step::End;
        }
        if (*m_pos != ',') {
            fail("expected ',' or '}'");
            return Step::Failed;
        }
        ++m_pos;
        skipSpace();
    }
    if (m_pos == m_end || *m_pos != '"') {
        fail("expected a key");
        return Step::Failed;
    }
    QByteArrayView raw;
    bool escaped = false;
    if (!scanString(raw, escaped))
        return Step::Failed;
    if (escaped) {
        if (!unescapeKey(raw))
            return Step::Failed;
    } else {
        m_key = raw;
    }
    skipSpace();
    if (m_pos == m_end || *m_pos != ':') {
        fail("expected ':'");
        return Step::Failed;
    }
    ++m_pos;
    m_first.last() = false;
    return Step::Item;
}

JsonReader::Step JsonReader::nextElement()
{
    if (failed())
        return Step::Failed;
    skipSpace();
    if (m_pos == m_end) {
        fail("unterminated array");
        return Step::Failed;
    }
    if (*m_pos == ']') {
        leave();
        return Step::End;
    }
    if (!m_first.last()) {
        if (*m_pos != ',') {
            fail("expected ',' or ']'");
            return Step::Failed;
        }
        ++m_pos;
        skipSpace();
        if (m_pos < m_end && *m_pos == ']') {
            fail("trailing comma");
            return Step::Failed;
        }
    }
    m_first.last() = false;
    return Step::Item;
}

bool JsonReader::skipValue()
{
    switch (peek()) {
    case Token::Null:
        return readNull();
    case Token::Bool: {
        bool ignored;
        return readBool(ignored);
    }
    case Token::Number: {
        Number ignored;
        return readNumber(ignored);
    }
    case Token::String: {
        QByteArrayView raw;
        bool escaped = false;
        if (!scanString(raw, escaped))
            return false;
        if (escaped) {
            QString ignored;
            return appendUnescaped(raw, ignored);
        }
        return true;
    }
    case Token::Array: {
        if (!beginArray())
            return false;
        Step step;
        while ((step = nextElement()) == Step::Item) {
            if (!skipValue())
                return false;
        }
        return step == Step::End;
    }
    case Token::Object: {
        if (!beginObject())
            return false;
        Step step;
        while ((step = nextMember()) == Step::Item) {
            if (!skipValue())
                return false;
        }
        return step == Step::End;
    }
    case Token::Invalid:
        return false;
    }
    return false;
}

bool JsonReader::finish()
{
    if (failed())
        return false;
    skipSpace();
    if (m_pos != m_end)
        return fail("unexpected text after the JSON value");
    return true;
}

} // namespace olvane::model::wire
