/*
 * Walks a JSON text byte by byte as pieces arrive, keeping only state. feed first holds back up to
 * three leading bytes until it knows whether a byte order mark leads; scan then routes each byte
 * by m_place (before, inside or after the root object). While only the root is open, rootByte
 * moves m_member from key to colon to value; deeper bytes go to nestedByte, which only matches
 * brackets, and string contents go to scanString. A wanted value is copied by capture and stored
 * by endValue when a comma or the closing brace ends it. Call feed for each piece, then finish.
 */
#include "model/wire/JsonOutline.h"

namespace olvane::model::wire {

namespace {

constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr qsizetype byteOrderMarkSize = 3;
// Root keys longer than this are never among the kept ones.
constexpr qsizetype longestKey = 256;

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

JsonOutline::JsonOutline(QByteArrayList kept, qsizetype keepAtMost)
    : m_wanted(std::move(kept))
    , m_keepAtMost(keepAtMost)
{ }

void JsonOutline::feed(QByteArrayView piece)
{
    m_seen += piece.size();
    if (!m_bomDecided) {
        qsizetype used = 0;
        // The held bytes persist across calls, so a mark split over pieces is still recognised;
        // each byte is compared with the mark byte at the position reached so far.
        while (used < piece.size() && m_bomCandidate.size() < byteOrderMarkSize && piece[used] == byteOrderMark[m_bomCandidate.size()]) {
            m_bomCandidate += piece[used];
            ++used;
        }
        if (m_bomCandidate.size() == byteOrderMarkSize) {
            m_bomDecided = true;
            m_bomLength = byteOrderMarkSize;
            m_bomCandidate.clear();
        } else if (used < piece.size()) {
            // A byte the mark does not have: what was held back is text.
            m_bomDecided = true;
            // Held bytes are scanned before the rest of this piece, keeping the text in order.
            const QByteArray held = std::exchange(m_bomCandidate, QByteArray());
            scan(held);
        } else {
            // Every byte so far matches the mark but it is not complete: wait for the next piece.
            return;
        }
        piece = piece.sliced(used);
    }
    scan(piece);
}

bool JsonOutline::finish()
{
    // A text shorter than the mark ends while still held back.
    if (!m_bomDecided) {
        m_bomDecided = true;
        scan(std::exchange(m_bomCandidate, QByteArray()));
    }
    return !m_broken && !m_inString && m_place == Place::after;
}

std::optional<QByteArray> JsonOutline::member(QByteArrayView name) const
{
    const auto found = m_kept.constFind(name.toByteArray());
    if (found == m_kept.cend())
        return std::nullopt;
    return *found;
}

void JsonOutline::scan(QByteArrayView piece)
{
    const char *pos = piece.data();
    const char *const end = pos + piece.size();
    while (pos < end && !m_broken) {
        if (m_inString) {
            scanString(pos, end);
            continue;
        }
        const char c = *pos++;
        switch (m_place) {
        case Place::start:
            if (c == '{') {
                m_open.push_back('}');
                m_place = Place::inside;
                m_member = Member::expectKey;
            } else if (!isWhitespace(c)) {
                fail();
            }
            continue;
        case Place::after:
            if (!isWhitespace(c))
                fail();
            continue;
        case Place::inside: break;
        }
        if (m_open.size() == 1)
            rootByte(c);
        else
            nestedByte(c);
    }
}

void JsonOutline::scanString(const char *&pos, const char *end)
{
    const char *const from = pos;
    bool closed = false;
    while (pos < end) {
        // The byte after a backslash is passed over, even at the start of the next piece, so an
        // escaped quote never ends the string.
        if (m_escaped) {
            m_escaped = false;
            ++pos;
            continue;
        }
        while (pos < end && *pos != '"' && *pos != '\\')
            ++pos;
        if (pos == end)
            break;
        ++pos;
        if (pos[-1] == '\\') {
            m_escaped = true;
            continue;
        }
        closed = true;
        break;
    }
    if (m_open.size() == 1 && m_member == Member::inKey) {
        // The closing quote is not part of the key: for "name" read in one piece, length is 5 - 1
        // = 4. Keys are compared raw, with escapes undecoded.
        const qsizetype length = (pos - from) - (closed ? 1 : 0);
        if (m_key.size() + length > longestKey)
            m_keyTooLong = true;
        else
            m_key.append(from, length);
        if (closed)
            m_member = Member::expectColon;
    } else {
        // Value strings, at the root or nested, go to capture together with their closing quote.
        capture(from, pos);
    }
    if (closed)
        m_inString = false;
}

void JsonOutline::rootByte(char c)
{
    if (isWhitespace(c)) {
        if (m_member == Member::inValue)
            capture(&c, &c + 1);
        return;
    }
    switch (c) {
    case '"':
        if (m_member == Member::expectKey) {
            m_member = Member::inKey;
            m_key.clear();
            m_keyTooLong = false;
        } else if (m_member == Member::expectValue) {
            startValue();
            capture(&c, &c + 1);
        } else {
            return fail();
        }
        m_inString = true;
        return;
    case ':':
        if (m_member != Member::expectColon)
            return fail();
        m_member = Member::expectValue;
        return;
    case ',':
        if (m_member != Member::inValue)
            return fail();
        endValue();
        m_member = Member::expectKey;
        return;
    case '}':
        // Closes the root: an empty object, or one whose last value ends here.
        if (m_member == Member::inValue)
            endValue();
        else if (m_member != Member::expectKey)
            return fail();
        m_open.pop_back();
        m_place = Place::after;
        return;
    case ']': return fail();
    case '{':
    case '[':
        // A container value is captured and pushed, so its bytes go to nestedByte until its
        // closing bracket brings the depth back to one, with m_member still inValue.
        if (m_member != Member::expectValue)
            return fail();
        startValue();
        capture(&c, &c + 1);
        m_open.push_back(c == '{' ? '}' : ']');
        return;
    default:
        // A number or a literal, which goes on until the next comma or the closing brace.
        if (m_member == Member::expectValue)
            startValue();
        else if (m_member != Member::inValue)
            return fail();
        capture(&c, &c + 1);
        return;
    }
}

void JsonOutline::nestedByte(char c)
{
    switch (c) {
    case '"': m_inString = true; break;
    case '{':
    case '[':
        // m_open counts the root object too.
        if (qsizetype(m_open.size()) >= maximumDepth)
            return fail();
        m_open.push_back(c == '{' ? '}' : ']');
        break;
    case '}':
    case ']':
        if (m_open.back() != c)
            return fail();
        m_open.pop_back();
        break;
    default: break;
    }
    capture(&c, &c + 1);
}

void JsonOutline::startValue()
{
    m_member = Member::inValue;
    m_value.clear();
    // Only the first occurrence of a wanted key is kept, and a key over longestKey never is.
    m_capturing = !m_keyTooLong && m_wanted.contains(m_key) && !m_kept.contains(m_key);
}

void JsonOutline::endValue()
{
    // trimmed drops the whitespace captured between the value and the comma or brace.
    if (m_capturing)
        m_kept.insert(m_key, m_value.trimmed());
    m_capturing = false;
    m_value.clear();
}

void JsonOutline::capture(const char *from, const char *to)
{
    if (!m_capturing)
        return;
    // Once a value passes keepAtMost, capturing stops for the rest of that value.
    if (m_value.size() + (to - from) > m_keepAtMost) {
        // Too long to keep: the member counts as absent.
        m_capturing = false;
        m_value.clear();
        return;
    }
    m_value.append(from, to - from);
}

} // namespace olvane::model::wire
