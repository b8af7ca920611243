#pragma once

// Records and their JSON wire form. A record is a plain aggregate plus one description,
// written next to it with OLVANE_WIRE_RECORD, that lists its fields in declaration order:
//
//     OLVANE_WIRE_RECORD(MemoryUnit, OLVANE_FIELD(id), OLVANE_FIELD(content), ...)
//
// Decoding, encoding and hashing are derived from that list. A std::optional member is an
// optional field; every other member is required, unless the record decodes leniently,
// where an absent or null key leaves the member's default initialiser in place.

#include "model/DecodeError.h"
#include "model/wire/JsonReader.h"
#include "model/wire/KeyCase.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace olvane::model {

// How field names become keys. The engine's coders use snake_case keys; the local files
// use the field names themselves.
enum class KeyStyle { Snake, Plain };

} // namespace olvane::model

namespace olvane::model::wire {

enum class Decoding { Strict, Lenient };

struct RecordOptions {
    Decoding decoding = Decoding::Strict;
    // The record's key names travel and are matched exactly as declared, never converted.
    bool verbatimKeys = false;
};

inline constexpr RecordOptions Lenient{Decoding::Lenient, false};
inline constexpr RecordOptions VerbatimKeys{Decoding::Strict, true};

// The state of one decoding run: the reader, the key style, the key path and the error.
class DecodeContext
{
public:
    DecodeContext(QByteArrayView json, KeyStyle style) : reader(json, MaxDepth), m_style(style) {}

    // Records nest a few levels; anything far deeper is an attack on the stack, not data.
    static constexpr int MaxDepth = 512;

    JsonReader reader;
    KeyStyle style() const { return m_style; }

    // Moves to the next member of the object being read, leaving its key in key() as UTF-8
    // (valid until the next call); false at the object's end or an error.
    bool nextMember();
    QByteArrayView key() const { return m_key; }

    void pushKey(QAnyStringView key) { m_path.append({key, -1}); }
    void pushIndex(qsizetype index) { m_path.append({QAnyStringView(), index}); }
    void pop() { m_path.removeLast(); }

    // The value at the reader is not of the expected JSON type: records the error, skips
    // the value and answers false.
    bool mismatch(const char *expected);
    // Records an error about the value just read and answers false.
    bool invalid(DecodeError::Kind kind, const QString &message);
    void missingKey(QAnyStringView key);

    bool hasError() const { return m_error.has_value(); }
    DecodeError takeError();
    void setError(DecodeError error) { m_error = std::move(error); }

    // The outcome once the top-level value has been read: a syntax error wins over any
    // other, as the whole text must be well-formed JSON before its values mean anything.
    std::optional<DecodeError> finish(bool decoded);

private:
    QString pathText() const;

    struct Segment {
        QAnyStringView key;
        qsizetype index;
    };
    QVarLengthArray<Segment, 16> m_path;
    QByteArrayView m_key;
    QByteArray m_keyBuffer;
    std::optional<DecodeError> m_error;
    KeyStyle m_style;
};

// One field of a record: its key name, its member and the codec that reads and writes it.
template <typename Rec, typename Member, typename FieldCodec>
struct Field {
    using Record = Rec;
    using Type = Member;
    using Codec = FieldCodec;
    const char *key;
    Member Rec::*member;
};

template <typename T>
struct Codec;

template <typename CustomCodec = void, typename Rec, typename Member>
constexpr auto field(const char *key, Member Rec::*member)
{
    using C = std::conditional_t<std::is_void_v<CustomCodec>, Codec<Member>, CustomCodec>;
    return Field<Rec, Member, C>{key, member};
}

template <typename Rec, typename... Fields>
struct Description {
    RecordOptions options;
    std::tuple<Fields...> fields;
    static constexpr std::size_t size = sizeof...(Fields);
};

template <typename Rec, typename... Fields>
constexpr auto describe(RecordOptions options, Fields... fields)
{
    static_assert(sizeof...(Fields) <= 64, "a record holds at most 64 fields");
    return Description<Rec, Fields...>{options, std::tuple<Fields...>(fields...)};
}

template <typename Rec, typename... Fields>
constexpr auto describe(Fields... fields)
{
    return describe<Rec>(RecordOptions{}, fields...);
}

template <typename T>
concept Record = requires { wireDescription(std::type_identity<T>{}); };

template <Record T>
inline constexpr auto description = wireDescription(std::type_identity<T>{});

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- hashing -----------------------------------------------------------------------

inline void hashCombine(std::size_t &seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <Record T>
void hashValue(std::size_t &seed, const T &record);

inline void hashValue(std::size_t &seed, const QString &v) { hashCombine(seed, qHash(v)); }
// Numbers have no associated namespace, so Qt's overloads are named in full: a qHash of this
// namespace (ImportedTurn's) would otherwise hide them.
inline void hashValue(std::size_t &seed, qint64 v) { hashCombine(seed, ::qHash(v)); }
inline void hashValue(std::size_t &seed, bool v) { hashCombine(seed, v ? 1 : 2); }
// 0.0 and -0.0 are equal, so they hash alike.
inline void hashValue(std::size_t &seed, double v) { hashCombine(seed, ::qHash(v == 0.0 ? 0.0 : v)); }

template <typename T>
void hashValue(std::size_t &seed, const std::optional<T> &v)
{
    hashCombine(seed, v.has_value() ? 1 : 0);
    if (v)
        hashValue(seed, *v);
}

template <typename T>
void hashValue(std::size_t &seed, const QList<T> &list)
{
    hashCombine(seed, std::size_t(list.size()));
    for (const T &item : list)
        hashValue(seed, item);
}

// A QMap is ordered by key, so the hash does not depend on the order the keys came in.
template <typename V>
void hashValue(std::size_t &seed, const QMap<QString, V> &map)
{
    hashCombine(seed, std::size_t(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        hashValue(seed, it.key());
        hashValue(seed, it.value());
    }
}

template <typename T>
struct IsContainer : std::false_type {};
template <typename T>
struct IsContainer<QList<T>> : std::true_type {};
template <typename K, typename V>
struct IsContainer<QMap<K, V>> : std::true_type {};
template <typename T>
struct IsContainer<std::optional<T>> : std::true_type {};

// Any other value with a qHash of its own (QUuid, say). Containers are excluded first:
// asking whether Qt's qHash of a list applies would instantiate it.
template <typename T>
    requires(!IsContainer<T>::value) && (!Record<T>)
         && requires(const T &v, std::size_t s) { { qHash(v, s) } -> std::convertible_to<std::size_t>; }
void hashValue(std::size_t &seed, const T &v)
{
    hashCombine(seed, qHash(v, 0));
}

template <Record T>
void hashValue(std::size_t &seed, const T &record)
{
    std::apply([&](const auto &...f) { (hashValue(seed, record.*(f.member)), ...); },
               description<T>.fields);
}

// ---- codecs for values ---------------------------------------------------------------

template <>
struct Codec<QString> {
    static bool decode(DecodeContext &ctx, QString &out)
    {
        if (ctx.reader.peek() != JsonReader::Type::String)
            return ctx.mismatch("a string");
        return ctx.reader.readString(out);
    }
    static QJsonValue encode(const QString &v, KeyStyle) { return v; }
};

template <>
struct Codec<qint64> {
    static bool decode(DecodeContext &ctx, qint64 &out);
    static QJsonValue encode(qint64 v, KeyStyle) { return v; }
};

template <>
struct Codec<double> {
    static bool decode(DecodeContext &ctx, double &out);
    static QJsonValue encode(double v, KeyStyle) { return v; }
};

template <>
struct Codec<bool> {
    static bool decode(DecodeContext &ctx, bool &out)
    {
        const JsonReader::Type type = ctx.reader.peek();
        if (type != JsonReader::Type::True && type != JsonReader::Type::False)
            return ctx.mismatch("a boolean");
        return ctx.reader.readBool(out);
    }
    static QJsonValue encode(bool v, KeyStyle) { return v; }
};

template <typename T>
struct Codec<std::optional<T>> {
    static bool decode(DecodeContext &ctx, std::optional<T> &out)
    {
        if (ctx.reader.peek() == JsonReader::Type::Null) {
            out.reset();
            return ctx.reader.readNull();
        }
        return Codec<T>::decode(ctx, out.emplace());
    }
    static QJsonValue encode(const std::optional<T> &v, KeyStyle style)
    {
        return v ? Codec<T>::encode(*v, style) : QJsonValue(QJsonValue::Null);
    }
};

template <typename T>
struct Codec<QList<T>> {
    static bool decode(DecodeContext &ctx, QList<T> &out)
    {
        if (ctx.reader.peek() != JsonReader::Type::Array)
            return ctx.mismatch("an array");
        out.clear();
        ctx.reader.enterArray();
        bool ok = true;
        qsizetype index = 0;
        while (ctx.reader.nextElement()) {
            if (!ok) {
                // Only the first bad element is reported; the rest must still be JSON.
                ctx.reader.skipValue();
                continue;
            }
            ctx.pushIndex(index++);
            ok = Codec<T>::decode(ctx, out.emplaceBack());
            ctx.pop();
        }
        return ok && !ctx.reader.failed();
    }
    static QJsonValue encode(const QList<T> &list, KeyStyle style)
    {
        QJsonArray array;
        for (const T &item : list)
            array.append(Codec<T>::encode(item, style));
        return array;
    }
};

// A map's keys are data: read exactly as sent and written as held.
template <typename V>
struct Codec<QMap<QString, V>> {
    static bool decode(DecodeContext &ctx, QMap<QString, V> &out)
    {
        if (ctx.reader.peek() != JsonReader::Type::Object)
            return ctx.mismatch("an object");
        out.clear();
        ctx.reader.enterObject();
        bool ok = true;
        while (ctx.nextMember()) {
            if (!ok) {
                ctx.reader.skipValue();
                continue;
            }
            const QString key = QString::fromUtf8(ctx.key());
            ctx.pushKey(key);
            V value{};
            ok = Codec<V>::decode(ctx, value);
            ctx.pop();
            out.insert(key, std::move(value));
        }
        return ok && !ctx.reader.failed();
    }
    static QJsonValue encode(const QMap<QString, V> &map, KeyStyle style)
    {
        QJsonObject object;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), Codec<V>::encode(it.value(), style));
        return object;
    }
};

// ---- codec for records ---------------------------------------------------------------

// The keys of one record, worked out once.
template <std::size_t N>
struct KeyTable {
    std::array<QByteArray, N> names; // declared key names
    std::array<QByteArray, N> snake; // their snake_case forms
    std::array<QString, N> namesText;
    std::array<QString, N> snakeText;
    bool verbatim = false;

    const QByteArray &key(std::size_t i, KeyStyle style) const
    {
        return verbatim || style == KeyStyle::Plain ? names[i] : snake[i];
    }
    const QString &keyText(std::size_t i, KeyStyle style) const
    {
        return verbatim || style == KeyStyle::Plain ? namesText[i] : snakeText[i];
    }

    // The index of the field an incoming key fills, or -1.
    int match(QByteArrayView key, KeyStyle style) const
    {
        if (verbatim || style == KeyStyle::Plain) {
            for (std::size_t i = 0; i < N; ++i)
                if (key == names[i])
                    return int(i);
            return -1;
        }
        // Most keys arrive in exactly the snake_case form of a field.
        for (std::size_t i = 0; i < N; ++i)
            if (key == snake[i])
                return int(i);
        QVarLengthArray<char, 64> converted;
        fromSnakeCaseUtf8(key, converted);
        const QByteArrayView convertedView(converted.data(), converted.size());
        for (std::size_t i = 0; i < N; ++i)
            if (convertedView == names[i])
                return int(i);
        return -1;
    }
};

template <Record T>
const auto &keyTable()
{
    constexpr auto &desc = description<T>;
    using Table = KeyTable<std::decay_t<decltype(desc)>::size>;
    static const Table table = [] {
        Table t;
        t.verbatim = desc.options.verbatimKeys;
        std::size_t i = 0;
        std::apply(
            [&](const auto &...f) {
                ((t.names[i] = QByteArray(f.key),
                  t.namesText[i] = QString::fromLatin1(f.key),
                  t.snakeText[i] = toSnakeCase(t.namesText[i]),
                  t.snake[i] = t.snakeText[i].toLatin1(), ++i),
                 ...);
            },
            desc.fields);
        return t;
    }();
    return table;
}

template <typename F>
constexpr bool fieldRequired(Decoding decoding)
{
    if (decoding == Decoding::Lenient || IsOptional<typename F::Type>::value)
        return false;
    if constexpr (requires { F::Codec::optional; })
        return !F::Codec::optional;
    return true;
}

template <Record T>
constexpr std::uint64_t requiredMask()
{
    constexpr auto &desc = description<T>;
    std::uint64_t mask = 0;
    std::size_t i = 0;
    std::apply(
        [&](const auto &...f) {
            ((mask |= fieldRequired<std::decay_t<decltype(f)>>(desc.options.decoding)
                          ? (std::uint64_t(1) << i)
                          : 0,
              ++i),
             ...);
        },
        desc.fields);
    return mask;
}

template <Record T, std::size_t I>
bool decodeField(DecodeContext &ctx, T &record)
{
    constexpr auto &f = std::get<I>(description<T>.fields);
    using F = std::decay_t<decltype(f)>;
    if constexpr (description<T>.options.decoding == Decoding::Lenient) {
        // Absent and null both leave the default in place.
        if (ctx.reader.peek() == JsonReader::Type::Null)
            return ctx.reader.readNull();
    }
    return F::Codec::decode(ctx, record.*(f.member));
}

template <Record T, std::size_t... Is>
constexpr auto fieldDecoders(std::index_sequence<Is...>)
{
    return std::array<bool (*)(DecodeContext &, T &), sizeof...(Is)>{&decodeField<T, Is>...};
}

template <Record T>
bool decodeRecord(DecodeContext &ctx, T &out)
{
    constexpr auto &desc = description<T>;
    constexpr std::size_t N = std::decay_t<decltype(desc)>::size;
    static constexpr auto decoders = fieldDecoders<T>(std::make_index_sequence<N>{});
    constexpr std::uint64_t required = requiredMask<T>();

    if (ctx.reader.peek() != JsonReader::Type::Object)
        return ctx.mismatch("an object");
    const auto &keys = keyTable<T>();
    ctx.reader.enterObject();
    std::uint64_t seen = 0;
    // Fields are checked in declaration order: the failure reported is the one of the
    // earliest field, wherever its key stood in the object.
    std::size_t failedField = N;
    DecodeError failure;
    while (ctx.nextMember()) {
        const int index = keys.match(ctx.key(), ctx.style());
        if (index < 0) {
            if (!ctx.reader.skipValue())
                return false;
            continue;
        }
        seen |= std::uint64_t(1) << index;
        ctx.pushKey(QLatin1StringView(keys.key(std::size_t(index), ctx.style())));
        const bool ok = decoders[std::size_t(index)](ctx, out);
        ctx.pop();
        if (!ok) {
            if (ctx.reader.failed())
                return false;
            DecodeError error = ctx.takeError();
            if (std::size_t(index) < failedField) {
                failedField = std::size_t(index);
                failure = std::move(error);
            }
        }
    }
    if (ctx.reader.failed())
        return false;
    if (const std::uint64_t missing = required & ~seen) {
        const std::size_t first = std::size_t(__builtin_ctzll(missing));
        if (first < failedField) {
            ctx.missingKey(QLatin1StringView(keys.key(first, ctx.style())));
            return false;
        }
    }
    if (failedField < N) {
        ctx.setError(std::move(failure));
        return false;
    }
    return true;
}

// A field whose codec only reads (a value built while decoding) is never written.
template <typename F>
constexpr bool fieldEncoded()
{
    if constexpr (requires { F::Codec::encoded; })
        return F::Codec::encoded;
    return true;
}

template <Record T>
QJsonObject encodeRecord(const T &record, KeyStyle style)
{
    const auto &keys = keyTable<T>();
    QJsonObject object;
    std::size_t i = 0;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    using F = std::decay_t<decltype(f)>;
                    const auto &value = record.*(f.member);
                    const std::size_t index = i++;
                    if constexpr (fieldEncoded<F>()) {
                        if constexpr (IsOptional<typename F::Type>::value) {
                            if (!value)
                                return;
                        }
                        object.insert(keys.keyText(index, style), F::Codec::encode(value, style));
                    }
                }(),
                ...);
        },
        description<T>.fields);
    return object;
}

template <Record T>
struct Codec<T> {
    static bool decode(DecodeContext &ctx, T &out) { return decodeRecord(ctx, out); }
    static QJsonValue encode(const T &v, KeyStyle style) { return encodeRecord(v, style); }
};

// Decodes the object under one key of a wrapping object ({"results": [...]}), the key
// matched like a field's; name may be given as a field name or in snake_case.
template <typename T>
bool decodeMember(DecodeContext &ctx, QLatin1StringView name, T &out)
{
    if (ctx.reader.peek() != JsonReader::Type::Object)
        return ctx.mismatch("an object");
    ctx.reader.enterObject();
    const QByteArray fieldName = ctx.style() == KeyStyle::Plain
        ? QByteArray(name.data(), name.size())
        : fromSnakeCase(QString(name)).toLatin1();
    const QByteArrayView wanted(fieldName);
    const QByteArray snake = toSnakeCase(QString::fromLatin1(fieldName)).toLatin1();
    bool found = false;
    bool ok = true;
    while (ctx.nextMember()) {
        bool matches = false;
        if (ctx.style() == KeyStyle::Plain) {
            matches = ctx.key() == wanted;
        } else {
            QVarLengthArray<char, 64> converted;
            fromSnakeCaseUtf8(ctx.key(), converted);
            matches = QByteArrayView(converted.data(), converted.size()) == wanted;
        }
        if (!matches || !ok) {
            if (!ctx.reader.skipValue())
                return false;
            continue;
        }
        found = true;
        ctx.pushKey(ctx.style() == KeyStyle::Plain ? QAnyStringView(name) : QAnyStringView(QLatin1StringView(snake)));
        ok = Codec<T>::decode(ctx, out);
        ctx.pop();
    }
    if (ctx.reader.failed())
        return false;
    if (!ok)
        return false;
    if (!found) {
        ctx.missingKey(ctx.style() == KeyStyle::Plain ? QAnyStringView(name) : QAnyStringView(QLatin1StringView(snake)));
        return false;
    }
    return true;
}

} // namespace olvane::model::wire

namespace olvane::model {

// Decodes a whole JSON text as T: a record, a list of records, or any value with a codec.
template <typename T>
DecodeResult<T> decodeJson(QByteArrayView json, KeyStyle style = KeyStyle::Snake)
{
    wire::DecodeContext ctx(json, style);
    T value{};
    const bool ok = wire::Codec<T>::decode(ctx, value);
    if (auto error = ctx.finish(ok))
        return std::move(*error);
    return value;
}

// Decodes the value under one required key of a wrapping object, as in
// {"results": [ ... ]}.
template <typename T>
DecodeResult<T> decodeJsonMember(QByteArrayView json, QLatin1StringView key,
                                 KeyStyle style = KeyStyle::Snake)
{
    wire::DecodeContext ctx(json, style);
    T value{};
    const bool ok = wire::decodeMember(ctx, key, value);
    if (auto error = ctx.finish(ok))
        return std::move(*error);
    return value;
}

template <typename T>
QJsonValue toJsonValue(const T &value, KeyStyle style = KeyStyle::Snake)
{
    return wire::Codec<T>::encode(value, style);
}

// Compact JSON text of a record or list of records.
template <typename T>
QByteArray encodeJson(const T &value, KeyStyle style = KeyStyle::Snake)
{
    const QJsonValue json = toJsonValue(value, style);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
}

// Records with equality hash over the same fields in the same order. There is no
// one-argument form: Qt would then offer a second, ambiguous two-argument one.
template <wire::Record T>
    requires std::equality_comparable<T>
std::size_t qHash(const T &record, std::size_t seed)
{
    wire::hashValue(seed, record);
    return seed;
}

} // namespace olvane::model

#define OLVANE_WIRE_RECORD(Type, ...)                                                          \
    constexpr auto wireDescription(std::type_identity<Type>)                                   \
    {                                                                                          \
        using Self = Type;                                                                     \
        return ::olvane::model::wire::describe<Type>(__VA_ARGS__);                             \
    }

// A field under its own name.
#define OLVANE_FIELD(member) ::olvane::model::wire::field(#member, &Self::member)
// A field under a key name of its own ("type" for type_).
#define OLVANE_FIELD_KEY(member, key) ::olvane::model::wire::field(key, &Self::member)
// A field read and written by a codec of its own.
#define OLVANE_FIELD_CODEC(member, key, codec) ::olvane::model::wire::field<codec>(key, &Self::member)
