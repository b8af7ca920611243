// The wire rules every engine record follows: key conversion, value types, required and
// optional fields, lists, maps, error paths, syntax, encoding, equality and hashing.

#include "model/MemoryRecords.h"
#include "model/wire/Wire.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cmath>

namespace olvane::model {

// A record that carries one field of every kind.
struct Probe {
    qint64 count = 0;
    double ratio = 0;
    bool flag = false;
    QString name;
    // note and limit are the optional fields: absent or null leaves them empty, while any other
    // value must still have the right type.
    std::optional<QString> note;
    std::optional<qint64> limit;
    QList<QString> items;
    // Its wire key is by_surface; the keys inside the map are copied as written, never converted.
    QMap<QString, qint64> bySurface;

    bool operator==(const Probe &) const = default;
};

// Registers the fields for decoding and encoding; their order here decides which error a document
// with several faults reports, as firstFailureInDeclarationOrder checks.
OLVANE_WIRE_RECORD(Probe, OLVANE_FIELD(count), OLVANE_FIELD(ratio), OLVANE_FIELD(flag),
                   OLVANE_FIELD(name), OLVANE_FIELD(note), OLVANE_FIELD(limit),
                   OLVANE_FIELD(items), OLVANE_FIELD(bySurface))

} // namespace olvane::model

using namespace olvane::model;

namespace {

// A complete probe object with one member replaced (or removed when value is empty).
QByteArray probeWith(const char *key, const char *value)
{
    // The base document holds every required field with a valid value, so only the changed member
    // can make it fail.
    QJsonObject object = QJsonDocument::fromJson(
                             R"({"count":1,"ratio":0.5,"flag":true,"name":"n","items":[],"by_surface":{}})")
                             .object();
    // With no key the base is returned as it is.
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!key)
        return json;
    object.remove(QLatin1String(key));
    json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // A null value leaves the key removed, which is how absence is tested.
    if (value) {
        // Drops the closing brace so the raw member text can be appended. The value is spliced in
        // as bytes rather than put into the QJsonObject, so number text such as 12.0 or
        // 9223372036854775808 reaches the decoder exactly as written, where a QJsonValue would
        // hold it only as a double. For probeWith("flag", "1") the result ends with ,"flag":1}.
        json.chop(1);
        json += ",\"" + QByteArray(key) + "\":" + QByteArray(value) + "}";
    }
    return json;
}

// A valid MemoryUnit. Tests edit it by plain text replacement, so the substrings "memory_type" and
// "importance":0.75 must stay spelled exactly like this.
const char *memoryJson =
    R"({"id":"m1","content":"Paris trip","memory_type":"episodic","lifecycle":"activated",)"
    R"("importance":0.75,"evergreen":false,"tags":["travel","2026"],"space":"user",)"
    R"("created_at":"2026-01-02T03:04:05Z"})";

} // namespace

class TestWireRules : public QObject
{
    Q_OBJECT

private slots:
    // Each capital starts a new word. A run of capitals counts as one word, and its last capital
    // begins the next word when lowercase follows, so myURLProperty gives my_url_property.
    // Existing underscores are kept.
    void snakeCaseOfFieldNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("one word") << "status" << "status";
        QTest::newRow("two words") << "uptimeSecs" << "uptime_secs";
        QTest::newRow("three words") << "activeKeysStillValid" << "active_keys_still_valid";
        QTest::newRow("capital run then word") << "myURLProperty" << "my_url_property";
        QTest::newRow("trailing capital run") << "baseURL" << "base_url";
        QTest::newRow("trailing underscore") << "type_" << "type_";
        QTest::newRow("already snake") << "turn_id" << "turn_id";
    }
    void snakeCaseOfFieldNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(wire::toSnakeCase(name), key);
    }

    // fromSnakeCase splits at inner underscores, drops empty pieces, lowercases the first piece
    // and capitalises the start of each later one, so mEMORY_tYPE gives memoryType. Underscores at
    // either end are kept, and a key without inner underscores comes back unchanged.
    void incomingKeyConversion_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("converted");
        QTest::newRow("snake") << "memory_type" << "memoryType";
        QTest::newRow("camel stays") << "memoryType" << "memoryType";
        QTest::newRow("upper camel stays") << "MemoryType" << "MemoryType";
        QTest::newRow("upper snake") << "MEMORY_TYPE" << "memoryType";
        QTest::newRow("pieces recased") << "mEMORY_tYPE" << "memoryType";
        QTest::newRow("empty pieces dropped") << "memory__type" << "memoryType";
        QTest::newRow("leading and trailing kept") << "__memory_type_" << "__memoryType_";
        QTest::newRow("single piece with ends") << "_type_" << "_type_";
        QTest::newRow("only underscores") << "___" << "___";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("non-ASCII piece") << "élan_vital" << "élanVital";
    }
    void incomingKeyConversion()
    {
        QFETCH(QString, key);
        QFETCH(QString, converted);
        QCOMPARE(wire::fromSnakeCase(key), converted);
        // The UTF-8 variant must agree with the QString one. It writes into a buffer the caller
        // provides, here with 64 bytes kept inline. The non-ASCII row checks that multi-byte
        // characters pass through intact.
        QVarLengthArray<char, 64> bytes;
        wire::fromSnakeCaseUtf8(key.toUtf8(), bytes);
        QCOMPARE(QString::fromUtf8(bytes.data(), bytes.size()), converted);
    }

    // A key fills memoryType when its conversion equals the field name. memorytype and MemoryType
    // therefore miss, and _memory_type keeps its leading underscore and misses too. Escapes in a
    // key are resolved before conversion, so the escaped row matches like plain memory_type.
    void keysMatchAfterConversion_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("fills");
        QTest::newRow("snake") << QByteArray("memory_type") << true;
        QTest::newRow("camel") << QByteArray("memoryType") << true;
        QTest::newRow("upper snake") << QByteArray("MEMORY_TYPE") << true;
        QTest::newRow("lower run") << QByteArray("memorytype") << false;
        QTest::newRow("upper camel") << QByteArray("MemoryType") << false;
        QTest::newRow("leading underscore") << QByteArray("_memory_type") << false;
        QTest::newRow("escaped") << QByteArray("memory\\u005ftype") << true;
    }
    void keysMatchAfterConversion()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, fills);
        QByteArray json = memoryJson;
        // Only the memory_type key is renamed; its value stays episodic.
        json.replace("\"memory_type\"", "\"" + key + "\"");
        const auto memory = decodeJson<MemoryUnit>(json);
        QCOMPARE(memory.hasValue(), fills);
        // A key that does not match leaves the field unfilled, and the error names it in snake
        // form whatever spelling was sent.
        if (fills)
            QCOMPARE(memory->memoryType, QStringLiteral("episodic"));
        else
            QCOMPARE(memory.error().description(), QStringLiteral("memory_type: missing key"));
    }

    // Each row replaces or removes one Probe member. Integers accept whole numbers written with a
    // zero fraction or an exponent (1.2e1 is 12) across the full qint64 range, from
    // -9223372036854775808 to 9223372036854775807. One past the top, or 1e19, is refused. Numbers
    // accept integer text, booleans refuse 1 and 0, and no type accepts a quoted value.
    void valueTypes_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error"); // empty when it decodes
        QTest::newRow("integer") << QByteArray("count") << QByteArray("12") << QString();
        QTest::newRow("integer zero fraction") << QByteArray("count") << QByteArray("12.0") << QString();
        QTest::newRow("integer exponent") << QByteArray("count") << QByteArray("1.2e1") << QString();
        QTest::newRow("integer max") << QByteArray("count") << QByteArray("9223372036854775807") << QString();
        QTest::newRow("integer min") << QByteArray("count") << QByteArray("-9223372036854775808") << QString();
        QTest::newRow("integer fraction")
            << QByteArray("count") << QByteArray("12.5") << "count: expected an integer, found a fraction";
        QTest::newRow("integer too large")
            << QByteArray("count") << QByteArray("9223372036854775808") << "count: number does not fit a 64-bit integer";
        QTest::newRow("integer too large as float")
            << QByteArray("count") << QByteArray("1e19") << "count: number does not fit a 64-bit integer";
        QTest::newRow("integer as text") << QByteArray("count") << QByteArray("\"12\"") << "count: expected an integer";
        QTest::newRow("integer null") << QByteArray("count") << QByteArray("null") << "count: expected an integer, found null";
        QTest::newRow("number from integer") << QByteArray("ratio") << QByteArray("1") << QString();
        QTest::newRow("number negative exponent") << QByteArray("ratio") << QByteArray("-2.5E-3") << QString();
        QTest::newRow("number as text") << QByteArray("ratio") << QByteArray("\"0.5\"") << "ratio: expected a number";
        QTest::newRow("number as boolean") << QByteArray("ratio") << QByteArray("true") << "ratio: expected a number";
        QTest::newRow("boolean false") << QByteArray("flag") << QByteArray("false") << QString();
        QTest::newRow("boolean one") << QByteArray("flag") << QByteArray("1") << "flag: expected a boolean";
        QTest::newRow("boolean zero") << QByteArray("flag") << QByteArray("0") << "flag: expected a boolean";
        QTest::newRow("boolean text") << QByteArray("flag") << QByteArray("\"true\"") << "flag: expected a boolean";
        QTest::newRow("text number") << QByteArray("name") << QByteArray("5") << "name: expected a string";
        QTest::newRow("list of text") << QByteArray("items") << QByteArray("[\"a\",\"b\"]") << QString();
        // Error paths add [index] for list elements and .key for map members, with the map key as
        // written.
        QTest::newRow("list bad element") << QByteArray("items") << QByteArray("[\"a\",2]") << "items[1]: expected a string";
        QTest::newRow("list as object") << QByteArray("items") << QByteArray("{}") << "items: expected an array";
        QTest::newRow("list null") << QByteArray("items") << QByteArray("null") << "items: expected an array, found null";
        QTest::newRow("map") << QByteArray("by_surface") << QByteArray("{\"a_b\":1,\"c\":2.0}") << QString();
        QTest::newRow("map bad value") << QByteArray("by_surface") << QByteArray("{\"a_b\":\"x\"}") << "by_surface.a_b: expected an integer";
        QTest::newRow("map as array") << QByteArray("by_surface") << QByteArray("[]") << "by_surface: expected an object";
        // An optional is empty when absent or null, but an empty string is a present value; a
        // wrong type still fails.
        QTest::newRow("optional absent") << QByteArray("note") << QByteArray() << QString();
        QTest::newRow("optional null") << QByteArray("note") << QByteArray("null") << QString();
        QTest::newRow("optional empty text") << QByteArray("note") << QByteArray("\"\"") << QString();
        QTest::newRow("optional wrong type") << QByteArray("note") << QByteArray("false") << "note: expected a string";
        QTest::newRow("optional integer fraction") << QByteArray("limit") << QByteArray("2.5") << "limit: expected an integer, found a fraction";
        QTest::newRow("required absent") << QByteArray("name") << QByteArray() << "name: missing key";
    }
    void valueTypes()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        // A null QByteArray from the data means the key is removed. A literal empty string would
        // not be null, and would insert a member with no value text.
        const auto probe = decodeJson<Probe>(probeWith(key.constData(), value.isNull() ? nullptr : value.constData()));
        if (error.isEmpty())
            QVERIFY2(probe.hasValue(), qPrintable(probe.error().description()));
        else
            QCOMPARE(probe ? QString() : probe.error().description(), error);
    }

    void decodedValues()
    {
        // count 12.0 becomes 12, the empty note is a present empty string, and the surrogate pair
        // escapes must join into the single character expected below.
        const auto probe = decodeJson<Probe>(
            R"({"count":12.0,"ratio":1,"flag":false,"name":"caf\u00e9 \ud83d\ude00 ü\n",)"
            R"("note":"","limit":-3,"items":["x"],"by_surface":{"a_b":1,"A":2}})");
        QVERIFY2(probe, qPrintable(probe.error().description()));
        QCOMPARE(probe->count, 12);
        QCOMPARE(probe->ratio, 1.0);
        QCOMPARE(probe->flag, false);
        QCOMPARE(probe->name, QStringLiteral("café 😀 ü\n"));
        QCOMPARE(probe->note, std::optional<QString>(QString()));
        QCOMPARE(probe->limit, std::optional<qint64>(-3));
        // Map keys are data: never converted.
        QCOMPARE(probe->bySurface, (QMap<QString, qint64>{{QStringLiteral("a_b"), 1}, {QStringLiteral("A"), 2}}));
    }

    void firstFailureInDeclarationOrder()
    {
        // "flag" is declared before "name", so it is reported although it comes later.
        const auto probe = decodeJson<Probe>(
            R"({"name":5,"count":1,"ratio":0.5,"flag":"yes","items":[],"by_surface":{}})");
        QVERIFY(!probe);
        QCOMPARE(probe.error().description(), QStringLiteral("flag: expected a boolean"));
        // A missing key declared earlier wins over a bad value declared later.
        const auto missing = decodeJson<Probe>(R"({"ratio":0.5,"flag":true,"name":7,"items":[],"by_surface":{}})");
        QCOMPARE(missing.error().description(), QStringLiteral("count: missing key"));
        // A missing key is reported with its own kind, MissingKey, separate from type mismatches.
        QCOMPARE(missing.error().kind(), DecodeError::Kind::MissingKey);
    }

    void oneBadElementFailsTheWholeList()
    {
        QByteArray bad = memoryJson;
        bad.replace("\"importance\":0.75", "\"importance\":\"high\"");
        // The bad copy is the third element, so the error path starts with [2].
        const QByteArray list = "[" + QByteArray(memoryJson) + "," + memoryJson + "," + bad + "]";
        const auto memories = decodeJson<QList<MemoryUnit>>(list);
        QVERIFY(!memories);
        // One bad element fails the whole decode instead of yielding the good ones.
        QCOMPARE(memories.error().description(), QStringLiteral("[2].importance: expected a number"));
        QCOMPARE(memories.error().kind(), DecodeError::Kind::TypeMismatch);

        // Decoding through a member puts the member name in front of the element path.
        const auto wrapped = decodeJsonMember<QList<MemoryUnit>>("{\"memories\":" + list + "}", QLatin1String("memories"));
        QCOMPARE(wrapped.error().description(), QStringLiteral("memories[2].importance: expected a number"));

        // An empty array is a success with an empty list, not an error.
        const auto empty = decodeJson<QList<MemoryUnit>>("[]");
        QVERIFY(empty && empty->isEmpty());
    }

    void wrappedList()
    {
        const QByteArray body = "{\"count\":1,\"results\":[{\"memory\":" + QByteArray(memoryJson)
            + ",\"score\":0.9,\"stage\":\"vector\"}]}";
        // Only the named member is decoded into the list; the sibling count plays no part.
        const auto hits = decodeJsonMember<QList<SearchResult>>(body, QLatin1String("results"));
        QVERIFY2(hits, qPrintable(hits.error().description()));
        QCOMPARE(hits->size(), 1);
        QCOMPARE(hits->first().memory.id, QStringLiteral("m1"));

        const auto stats = decodeJsonMember<qint64>(R"({"turns_with_feedback":4})", QLatin1String("turns_with_feedback"));
        QCOMPARE(stats.valueOr(-1), 4);
        // A member is found whether the text writes it in snake or camel form, and it may be asked
        // for in camel form; the error still names it in snake form.
        const auto camel = decodeJsonMember<qint64>(R"({"turnsWithFeedback":4})", QLatin1String("turnsWithFeedback"));
        QCOMPARE(camel.valueOr(-1), 4);
        const auto wrongType = decodeJsonMember<qint64>(R"({"turns_with_feedback":"4"})", QLatin1String("turnsWithFeedback"));
        QCOMPARE(wrongType.error().description(), QStringLiteral("turns_with_feedback: expected an integer"));

        // A missing member is a missing-key error with the member name as its path. A root that is
        // not an object gives an error with no path.
        const auto missing = decodeJsonMember<QList<SearchResult>>("{\"hits\":[]}", QLatin1String("results"));
        QCOMPARE(missing.error().description(), QStringLiteral("results: missing key"));
        const auto notObject = decodeJsonMember<QList<SearchResult>>("[]", QLatin1String("results"));
        QCOMPARE(notObject.error().description(), QStringLiteral("expected an object"));
    }

    // Strict JSON: each row must fail with Kind::Syntax and a message giving the byte offset,
    // rather than being repaired or read in part.
    void syntaxErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("truncated") << QByteArray("[{\"id\":");
        QTest::newRow("trailing text") << QByteArray("[] x");
        QTest::newRow("trailing comma in array") << QByteArray("[1,]");
        QTest::newRow("trailing comma in object") << QByteArray("[{\"a\":1,}]");
        QTest::newRow("single quotes") << QByteArray("['a']");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare fraction") << QByteArray("[.5]");
        QTest::newRow("plus sign") << QByteArray("[+1]");
        QTest::newRow("bad escape") << QByteArray("[\"\\x\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("raw control character") << QByteArray("[\"a\tb\"]");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xC3\x28\"]");
        QTest::newRow("unterminated string") << QByteArray("[\"abc");
        QTest::newRow("bad literal") << QByteArray("[nul]");
        QTest::newRow("NaN") << QByteArray("[NaN]");
        QTest::newRow("two values") << QByteArray("[] []");
        // The type error of the first element does not hide the broken text after it.
        QTest::newRow("after a type error") << QByteArray("[5, {\"id\": }]");
    }
    void syntaxErrors()
    {
        QFETCH(QByteArray, json);
        // Decoding as a list of MemoryUnit makes type errors possible too, so the kind check
        // proves that the syntax error is the one reported.
        const auto memories = decodeJson<QList<MemoryUnit>>(json);
        QVERIFY(!memories);
        QCOMPARE(memories.error().kind(), DecodeError::Kind::Syntax);
        QVERIFY(memories.error().message().startsWith(QLatin1String("invalid JSON at byte ")));
    }

    // U+FEFF inside a string is text; only a byte order mark at the very start of a document is skipped.
    void zeroWidthNoBreakSpaceStaysInStrings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("strings");
        QTest::newRow("at a string's start and after an escape")
            << QByteArray("[\"\xEF\xBB\xBF" "a\",\"b\\n\xEF\xBB\xBF" "c\"]") << QStringList{QStringLiteral("\uFEFFa"), QStringLiteral("b\n\uFEFFc")};
        QTest::newRow("byte order mark, then the character in a string")
            << QByteArray("\xEF\xBB\xBF[\"\xEF\xBB\xBF\"]") << QStringList{QStringLiteral("\uFEFF")};
        QTest::newRow("escaped") << QByteArray("[\"\\uFEFF\",\"\\u00e9\\uFEFF\"]")
                                 << QStringList{QStringLiteral("\uFEFF"), QStringLiteral("\u00e9\uFEFF")};
        QTest::newRow("alone in a plain string") << QByteArray("[\"\xEF\xBB\xBF\"]") << QStringList{QStringLiteral("\uFEFF")};
    }
    void zeroWidthNoBreakSpaceStaysInStrings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, strings);
        // Each U+FEFF inside a string, raw or escaped, must survive decoding, even right after a
        // leading byte order mark.
        const auto decoded = decodeJson<QList<QString>>(json);
        QVERIFY(decoded);
        QCOMPARE(*decoded, strings);
        // A second mark is not a byte order mark but data where no value may start.
        QVERIFY(!decodeJson<QList<QString>>("\xEF\xBB\xBF\xEF\xBB\xBF[]"));
    }

    void deepNestingIsRefused()
    {
        // There are 100000 nested levels under count. The nesting limit must turn this into a
        // syntax error.
        const QByteArray deep = "{\"count\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        const auto probe = decodeJson<Probe>(deep);
        QVERIFY(!probe);
        QCOMPARE(probe.error().kind(), DecodeError::Kind::Syntax);
    }

    // The limit counts open containers only, whether they are walked or skipped.
    void readerDepthLimit_data()
    {
        // With a limit of 4, [[{"a":[]}]] opens four containers and passes. One more [] makes five
        // and fails, even when the fifth is an empty {}. The last row has many containers but
        // never more than four open at once.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << QByteArray("[[{\"a\":[]}]]") << true;
        QTest::newRow("past the limit") << QByteArray("[[{\"a\":[[]]}]]") << false;
        QTest::newRow("empty container past the limit") << QByteArray("[[[[{}]]]]") << false;
        QTest::newRow("siblings do not add up") << QByteArray("[[[[]],[[]],[[]],[[]],[[]]]]") << true;
    }
    void readerDepthLimit()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        // The second argument is the depth limit; a too-deep document must be refused when the
        // reader skips it in one call.
        wire::JsonReader skipped(json, 4);
        QCOMPARE(skipped.skipValue() && skipped.finish(), accepted);
        // Entering containers by hand counts towards the limit as skipping does.
        wire::JsonReader walked(json, 4);
        // A generic lambda cannot name itself, so it takes itself as self to recurse. It returns
        // nothing, so a depth failure is seen only through finish() afterwards.
        const auto walk = [&walked](const auto &self) -> void {
            // Receives each member name, which the walk does not need.
            wire::JsonString key;
            switch (walked.peek()) {
            case wire::JsonReader::Type::Array:
                walked.enterArray();
                while (walked.nextElement())
                    self(self);
                break;
            case wire::JsonReader::Type::Object:
                walked.enterObject();
                while (walked.nextMember(key))
                    self(self);
                break;
            default:
                // Scalars are skipped; they open no container and add no depth.
                walked.skipValue();
            }
        };
        walk(walk);
        QCOMPARE(walked.finish(), accepted);
        // The refusal must come from the depth limit, not from some other syntax error.
        if (!accepted)
            QCOMPARE(walked.errorMessage(), QLatin1StringView("nesting too deep"));
    }

    void unknownKeysAreSkipped()
    {
        QByteArray json = memoryJson;
        json.chop(1);
        // Unknown keys are added before the closing brace, one holding nested containers and one
        // named memory. They must be skipped without affecting the known fields.
        json += R"(,"extra":{"nested":[1,2,{"x":null}]},"memory":"ignored"})";
        const auto memory = decodeJson<MemoryUnit>(json);
        QVERIFY2(memory, qPrintable(memory.error().description()));
        QCOMPARE(memory->tags, (QList<QString>{QStringLiteral("travel"), QStringLiteral("2026")}));
    }

    void encodingWritesSnakeKeysAndOmitsAbsentOptionals()
    {
        // note is empty, so its key must be omitted. limit holds 0 in an engaged optional, so it
        // must be written.
        const Probe probe{.count = 3, .ratio = 0.25, .flag = false, .name = QStringLiteral("n"),
                          .note = std::nullopt, .limit = 0, .items = {},
                          .bySurface = {{QStringLiteral("chat_panel"), 2}}};
        const QByteArray json = encodeJson(probe);
        // The output is compact: no line breaks and no space after colons.
        QVERIFY(!json.contains('\n') && !json.contains(": "));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // QJsonObject lists keys in sorted order, so this list is alphabetical, not declaration
        // order. It proves that note is absent and that bySurface is written as by_surface.
        QCOMPARE(object.keys(), (QStringList{QStringLiteral("by_surface"), QStringLiteral("count"),
                                             QStringLiteral("flag"), QStringLiteral("items"),
                                             QStringLiteral("limit"), QStringLiteral("name"),
                                             QStringLiteral("ratio")}));
        QCOMPARE(object.value(QLatin1String("flag")), QJsonValue(false));
        QCOMPARE(object.value(QLatin1String("limit")), QJsonValue(0));
        // The map key chat_panel is written as it is.
        QCOMPARE(object.value(QLatin1String("by_surface")).toObject().keys(),
                 QStringList{QStringLiteral("chat_panel")});

        // KeyStyle::Plain writes the C++ field names unconverted.
        const QJsonObject plain = QJsonDocument::fromJson(encodeJson(probe, KeyStyle::Plain)).object();
        QVERIFY(plain.contains(QLatin1String("bySurface")));

        // Decoding the snake-case output gives back an equal Probe.
        const auto back = decodeJson<Probe>(json);
        QVERIFY(back);
        QCOMPARE(*back, probe);
    }

    void equalityAndHashing()
    {
        const MemoryUnit memory = *decodeJson<MemoryUnit>(memoryJson);
        MemoryUnit other = memory;
        QCOMPARE(other, memory);
        // Equal records must hash equally under the same seed.
        QCOMPARE(qHash(other, 0), qHash(memory, 0));
        other.importance = 0.5;
        QVERIFY(other != memory);

        // ratio 0.0 and -0.0 compare equal under double ==, so their hashes must match too;
        // otherwise QSet and QHash would treat equal records as different.
        Probe zero;
        zero.ratio = 0.0;
        Probe negativeZero;
        negativeZero.ratio = -0.0;
        QCOMPARE(zero, negativeZero);
        QCOMPARE(qHash(zero, 7), qHash(negativeZero, 7));
        Probe nan;
        nan.ratio = std::nan("");
        // The defaulted == compares ratio with double ==, and NaN is unequal to itself, so a Probe
        // holding NaN is not equal to itself.
        QVERIFY(!(nan == nan));

        // Round trip through the engine's coder and the plain one.
        QCOMPARE(*decodeJson<MemoryUnit>(encodeJson(memory)), memory);
        // Text written with Plain keys is decoded with the same style.
        QCOMPARE(*decodeJson<MemoryUnit>(encodeJson(memory, KeyStyle::Plain), KeyStyle::Plain), memory);
        // QSet uses qHash and ==, so two copies of one record collapse to one entry.
        QSet<MemoryUnit> set{memory, memory};
        QCOMPARE(set.size(), 1);
    }
};

// Runs the test without a GUI application. The moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestWireRules)
#include "tst_wirerules.moc"
