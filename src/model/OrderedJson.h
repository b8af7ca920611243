#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace olvane::model {

struct JsonMember;

// A JSON value that keeps the order of object members and the text of numbers, so a user's
// configuration file is written back with everything we did not change as it was; also the
// source of exported files that must be byte-exact (writeCanonicalJson).
class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue boolean(bool value);
    static JsonValue integer(qint64 value);
    static JsonValue numberText(const QString &text);
    static JsonValue string(const QString &value);
    // Overloads, not "= {}": a default argument would need JsonMember complete here.
    static JsonValue array();
    static JsonValue array(std::vector<JsonValue> items);
    static JsonValue object();
    static JsonValue object(std::vector<JsonMember> members);

    Type type() const { return m_type; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }
    bool isNumber() const { return m_type == Type::Number; }

    bool toBool() const { return m_bool; }
    // The string, or the number's text.
    QString text() const { return m_text; }
    // A number that is a whole value fitting 64 bits ("5", "5.0", "5e0").
    std::optional<qint64> toInteger() const;

    std::vector<JsonValue> &items() { return m_items; }
    const std::vector<JsonValue> &items() const { return m_items; }
    bool isArrayOfObjects() const;
    bool isArrayOfStrings() const;

    std::vector<JsonMember> &members() { return m_members; }
    const std::vector<JsonMember> &members() const { return m_members; }
    // The value a JSON reader sees for the key: the last member of that name.
    const JsonValue *find(const QString &key) const;
    JsonValue *find(const QString &key);
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // Replaces the first member of that name in place (dropping later ones) or appends it.
    void set(const QString &key, JsonValue value);
    // Renames the member in place, dropping any other of the new name; false when absent.
    bool rename(const QString &from, const QString &to);
    bool remove(const QString &key);

    bool operator==(const JsonValue &other) const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    QString m_text;
    std::vector<JsonValue> m_items;
    std::vector<JsonMember> m_members;
};

struct JsonMember {
    QString key;
    JsonValue value;
    bool operator==(const JsonMember &other) const = default;
};

// Strict RFC 8259 JSON in UTF-8: no comments, no trailing commas, no byte order mark.
std::optional<JsonValue> parseJson(const QByteArray &utf8);

struct JsonWriteOptions {
    bool sortKeys = false;      // by code point
    bool escapeSlashes = false; // "/" written as "\/"
};

// Pretty-printed with two-space indents, one member or element per line, no final line feed.
QByteArray writeJson(const JsonValue &value, JsonWriteOptions options = {});

// The one-line canonical text, the same for equal documents: no whitespace; keys sorted by code
// point at every depth, of repeated keys only the last (the one readers see); "/" written "\/";
// characters beyond ASCII as UTF-8; whole numbers that fit 64 bits as integers, others in the
// shortest text that reads back as the same double. Nothing when a number has no finite value.
std::optional<QByteArray> writeCanonicalJson(const JsonValue &value);

} // namespace olvane::model
