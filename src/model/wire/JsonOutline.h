#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QHash>

#include <optional>
#include <vector>

namespace olvane::model::wire {

// Follows a JSON text handed over in pieces, as it is read or received, without keeping it: its
// strings with their escapes and the nesting of its objects and arrays. It tells whether the text is
// exactly one object (brackets balanced and matched, nothing but whitespace after it; the grammar of
// the values inside is not checked), which is what makes the text safe to splice into a request
// body as one member's value, and keeps the raw text of the root members it is asked for while they
// are short. A leading byte order mark is skipped. Made for files and answers of hundreds of
// megabytes: it costs one pass and memory for the nesting and the kept values only.
class JsonOutline
{
public:
    // kept: names of root members whose raw values to keep (the first occurrence of each), as long
    // as they stay within keepAtMost bytes.
    explicit JsonOutline(QByteArrayList kept = {}, qsizetype keepAtMost = 1024 * 1024);

    void feed(QByteArrayView piece);
    // The text has ended: whether it was one object.
    bool finish();

    // The text can no longer be one object.
    bool broken() const { return m_broken; }
    // The raw text of a kept member (surrounding whitespace left out), once its value ended;
    // nullopt while not seen, or when it was longer than keepAtMost.
    std::optional<QByteArray> member(QByteArrayView name) const;
    // Bytes of byte order mark before the text: 0 or 3.
    qsizetype byteOrderMarkLength() const { return m_bomLength; }
    qint64 bytesSeen() const { return m_seen; }

    // Deeper nesting is taken for a broken text.
    static constexpr qsizetype maximumDepth = 10000;

private:
    enum class Place { start, inside, after };
    enum class Member { expectKey, inKey, expectColon, expectValue, inValue };

    void scan(QByteArrayView piece);
    void scanString(const char *&pos, const char *end);
    void rootByte(char c);
    void nestedByte(char c);
    void startValue();
    void endValue();
    void capture(const char *from, const char *to);
    void fail() { m_broken = true; }

    QByteArrayList m_wanted;
    qsizetype m_keepAtMost;
    QHash<QByteArray, QByteArray> m_kept;

    bool m_broken = false;
    qint64 m_seen = 0;
    bool m_bomDecided = false;
    QByteArray m_bomCandidate; // the first bytes, until they tell whether a mark leads
    qsizetype m_bomLength = 0;
    Place m_place = Place::start;
    Member m_member = Member::expectKey;
    std::vector<char> m_open; // the closing bracket each open container expects
    bool m_inString = false;
    bool m_escaped = false;
    QByteArray m_key; // the root member's key being read
    bool m_keyTooLong = false;
    bool m_capturing = false; // the current root member's value is one to keep
    QByteArray m_value;
};

} // namespace olvane::model::wire
