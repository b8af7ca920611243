#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

namespace olvane::model::wire {

// A strict pull parser over UTF-8 JSON (RFC 8259) that lets the record decoders read
// values straight into fields, without building a document first. Syntax errors are
// sticky: after the first one every call fails and error() says what and where.
class JsonReader
{
public:
    enum class Token { Null, Bool, Number, String, Array, Object, Invalid };
    enum class Step { Item, End, Failed };

    // The text of one JSON number, checked against the JSON grammar.
    struct Number {
        QByteArrayView text;
        bool integral = true; // no fraction and no exponent written
    };

    explicit JsonReader(QByteArrayView json);

    // The kind of the next value, after skipping white space; Invalid at a syntax error.
    Token peek();

    bool readNull();
    bool readBool(bool &value);
    bool readNumber(Number &number);
    bool readString(QString &value);

    // Objects: call beginObject(), then nextMember() until it answers End. Each Item
    // leaves the member's key in key() (unescaped UTF-8, valid until the next call) with
    // the reader at the member's value, which the caller must read or skip.
    bool beginObject();
    Step nextMember();
    QByteArrayView key() const { return m_key; }

    // Arrays: call beginArray(), then nextElement() until it answers End.
    bool beginArray();
    Step nextElement();

    // Reads and checks one value of any kind.
    bool skipValue();

    // True when only white space follows the value read; sets a syntax error otherwise.
    bool finish();

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    bool fail(const char *what);
    void skipSpace();
    bool expectLiteral(const char *literal, qsizetype length);
    bool scanString(QByteArrayView &raw, bool &escaped);
    bool appendUnescaped(QByteArrayView raw, QString &out);
    bool unescapeKey(QByteArrayView raw);
    bool enter(Token container, const char *expected);
    void leave();

    const char *m_begin;
    const char *m_pos;
    const char *m_end;
    int m_depth = 0;
    // One flag per open container: whether its next item is its first.
    QVarLengthArray<bool, 32> m_first;
    QByteArrayView m_key;
    QVarLengthArray<char, 128> m_keyBuffer;
    QString m_error;
};

} // namespace olvane::model::wire
