#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <utility>

namespace olvane::model::wire {

// A string value as it sits in the document: the bytes between its quotes, already checked to be
// valid UTF-8 with valid escapes, decoded only when someone needs the text.
class JsonString
{
public:
    JsonString() = default;
    JsonString(QByteArrayView raw, bool escaped)
        : m_raw(raw)
        , m_escaped(escaped)
    {
    }

    QByteArrayView raw() const { return m_raw; }
    bool hasEscapes() const { return m_escaped; }

    // Compares the decoded value with an ASCII text.
    bool equals(QLatin1StringView ascii) const;

    // Upper bound of the decoded length in UTF-16 code units.
    qsizetype maxDecodedSize() const { return m_raw.size(); }
    // Writes the decoded text to out, which has room for maxDecodedSize() units; returns the end.
    // A \u escape of a surrogate without its partner becomes U+FFFD.
    QChar *decodeInto(QChar *out) const;
    QString toString() const;
    // The decoded value in UTF-8: the raw bytes themselves when there are no escapes.
    QByteArray toUtf8() const;

private:
    QByteArrayView m_raw;
    bool m_escaped = false;
};

// A strict JSON pull reader over raw UTF-8 bytes. It checks the whole grammar as it goes but builds
// nothing: callers walk the values they need and skip the rest, so reading a file costs one pass and
// no copy of the texts they do not keep.
//
// Every value at the cursor is consumed exactly once, by readString(), readNumber(), skipValue(), or
// enterArray()/enterObject() followed by nextElement()/nextMember() until they return false. After the
// first error every call fails and loops end; finish() then reports it.
class JsonReader
{
public:
    enum class Type { Null, False, True, Number, String, Array, Object, Invalid };

    // maxDepth limits how deep containers may nest (0: no limit); skipping never recurses, so an
    // unlimited reader only pays memory for the depth of what it skips.
    explicit JsonReader(QByteArrayView document, int maxDepth = 0);

    // The type of the value at the cursor, read from its first byte. Invalid (and an error) when no
    // value starts there.
    Type peek();

    bool enterArray();
    // True when the array holds another element, now at the cursor.
    bool nextElement();
    bool enterObject();
    // True when the object holds another member; its key is read and its value is at the cursor.
    bool nextMember(JsonString &key);

    // Walks the object at the cursor: onMember(key) finds each member's value at the cursor and
    // either consumes it and returns true, or returns false to have it skipped.
    template<typename OnMember>
    void readObject(OnMember &&onMember)
    {
        if (!enterObject())
            return;
        JsonString key;
        while (nextMember(key)) {
            if (!onMember(std::as_const(key)))
                skipValue();
        }
    }

    bool readString(JsonString &out);
    bool readString(QString &out);
    bool readNumber(double &out);
    // The number's text as written, checked against the grammar.
    bool readNumberText(QByteArrayView &out);
    bool readBool(bool &out);
    bool readNull();
    // Returns false when the document is broken.
    bool skipValue();

    // Reads the string at the cursor, or skips a value of any other type and returns false.
    bool readStringOrSkip(JsonString &out);
    bool readNumberOrSkip(double &out);

    // Checks that nothing but whitespace follows the top-level value. True when the whole document
    // was valid.
    bool finish();

    bool failed() const { return m_errorMessage != nullptr; }
    // "JSON error at line L, column C: what went wrong", or empty.
    QString errorString() const;
    // What went wrong, without where; empty when nothing did.
    QLatin1StringView errorMessage() const { return QLatin1StringView(m_errorMessage); }
    qsizetype errorOffset() const { return m_errorOffset; }

private:
    void skipWhitespace();
    bool expect(char c, const char *what);
    bool enter(Type type, const char *expected);
    // Moves past the comma before a container's next entry; false at its closing bracket.
    bool advanceInContainer(char close, const char *expected);
    bool scanMemberName(JsonString &key);
    bool scanString(JsonString &out);
    bool scanNumber();
    bool scanLiteral(QByteArrayView word);
    bool checkDepth(qsizetype depth);
    bool scanUtf8Sequence();
    void fail(const char *message);
    void fail(const char *message, qsizetype offset);

    const char *m_begin;
    const char *m_pos;
    const char *m_end;
    // True between entering a container and asking for its first element or member.
    bool m_afterOpen = false;
    int m_maxDepth;
    // Containers entered and not yet closed through the structured calls.
    qsizetype m_depth = 0;
    const char *m_errorMessage = nullptr;
    qsizetype m_errorOffset = -1;
};

} // namespace olvane::model::wire
