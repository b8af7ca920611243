/*
 * Tests JsonReader directly. The grammar table is checked twice, once by skipping the whole value
 * and once by walking it through the structured calls, and both paths must give the same error
 * text with its line and column. Other tests cover nesting too deep for a recursive walk, string
 * unescaping with surrogate repair, key comparison after unescaping, and number conversion. Each
 * check calls finish() before reading the error, so data after the value is reported too.
 */
#include "model/wire/JsonReader.h"

#include <QTest>

#include <cmath>

using namespace olvane::model::wire;

namespace {

// Walks a value through the structured calls (the path the readers take for what they need).
void walk(JsonReader &json)
{
    // Scratch outputs whose values are thrown away; only the reader's error state matters.
    JsonString ignored;
    double number = 0;
    // Anything peek() does not classify as an array, object, string or number, which covers
    // literals and malformed input alike, goes to skipValue, where the error is reported.
    switch (json.peek()) {
    case JsonReader::Type::Array:
        json.enterArray();
        // The recursion follows the nesting one call per level, so this walker is used only on
        // shallow documents.
        while (json.nextElement())
            walk(json);
        break;
    case JsonReader::Type::Object:
        json.enterObject();
        while (json.nextMember(ignored))
            walk(json);
        break;
    case JsonReader::Type::String:
        json.readString(ignored);
        break;
    case JsonReader::Type::Number:
        json.readNumber(number);
        break;
    default:
        json.skipValue();
    }
}

// The error (empty when valid) of the bare grammar check, once through skipValue and once
// through the structured calls; both must agree.
QString errorOf(const QByteArray &document, bool structured)
{
    JsonReader json(document);
    // Both paths end in finish() so that data after the value is reported the same way.
    if (structured)
        walk(json);
    else
        json.skipValue();
    json.finish();
    return json.errorString();
}

QString decoded(const QByteArray &jsonString)
{
    JsonReader json(jsonString);
    JsonString value;
    // A failure becomes a marker string holding the error, so a broken case shows up as a readable
    // comparison mismatch.
    if (!json.readString(value) || !json.finish())
        return QStringLiteral("<invalid: %1>").arg(json.errorString());
    return value.toString();
}

} // namespace

class ChatImportJsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grammar_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");

        const auto at = [](int column, const char *message) {
            return QStringLiteral("JSON error at line 1, column %1: %2").arg(column).arg(QLatin1StringView(message));
        };
        // Whitespace before and after the value, including CR LF and a tab, is allowed.
        QTest::newRow("every kind of value")
            << QByteArray(" {\"a\": [1, -0, 0.5, -1.5e+10, 2E-3, 10e5, true, false, null, \"s\", {}, [], {\"\": [[]]}]}\r\n\t")
            << QString();
        // A UTF-8 byte order mark before the value is accepted.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[]") << QString();
        QTest::newRow("scalar at the top") << QByteArray("\"top\"") << QString();
        // An unpaired surrogate escape is valid grammar; the strings test shows it decodes to
        // U+FFFD.
        QTest::newRow("lone surrogate escape") << QByteArray("[\"\\ud800\"]") << QString();
        // Two-, three- and four-byte sequences are accepted, up to U+10FFFF, along with U+FFFF.
        QTest::newRow("multi-byte UTF-8")
            << QByteArray("[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF\"]") << QString();

        // The column points at the byte where the error was found, here the ']' after the comma.
        QTest::newRow("trailing comma in array") << QByteArray("[1,]") << at(4, "expected a value");
        QTest::newRow("trailing comma in object") << QByteArray("{\"a\":1,}") << at(8, "expected a member name in double quotes");
        QTest::newRow("missing comma") << QByteArray("[1 2]") << at(4, "expected ',' or ']'");
        QTest::newRow("missing member comma") << QByteArray("{\"a\":1 \"b\":2}") << at(8, "expected ',' or '}'");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << at(6, "expected ':' after a member name");
        QTest::newRow("unquoted key") << QByteArray("{a: 1}") << at(2, "expected a member name in double quotes");
        QTest::newRow("single quotes") << QByteArray("['a']") << at(2, "expected a value");
        // A leading zero ends the number, so the '1' at column 3 is reported as a missing
        // separator.
        QTest::newRow("leading zero") << QByteArray("[01]") << at(3, "expected ',' or ']'");
        QTest::newRow("bare decimal point") << QByteArray("[1.]") << at(4, "invalid number: digits must follow the decimal point");
        QTest::newRow("leading decimal point") << QByteArray("[.5]") << at(2, "expected a value");
        QTest::newRow("plus sign") << QByteArray("[+1]") << at(2, "expected a value");
        // Column 3 is the byte after the lone minus, where a digit was required.
        QTest::newRow("minus alone") << QByteArray("[-]") << at(3, "invalid number");
        QTest::newRow("empty exponent") << QByteArray("[1e+]") << at(5, "invalid number: digits must follow the exponent");
        QTest::newRow("NaN") << QByteArray("[NaN]") << at(2, "expected a value");
        QTest::newRow("cut literal") << QByteArray("[tru]") << at(2, "expected a value");
        QTest::newRow("comment") << QByteArray("// c\n[]") << at(1, "expected a value");
        QTest::newRow("raw tab in string") << QByteArray("[\"a\tb\"]") << at(4, "control character inside a string");
        QTest::newRow("unknown escape") << QByteArray("[\"\\x\"]") << at(3, "invalid escape sequence");
        QTest::newRow("bad hex digit") << QByteArray("[\"\\u12G4\"]") << at(3, "\\u must be followed by four hexadecimal digits");
        QTest::newRow("short \\u") << QByteArray("[\"\\u12\"]") << at(3, "\\u must be followed by four hexadecimal digits");
        // Overlong forms, surrogates encoded as UTF-8, code points above U+10FFFF, cut sequences
        // and lone continuation bytes are all reported at the first byte of the bad sequence, for
        // example column 4 for the cut sequence after "x".
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\x80\"]") << at(3, "invalid UTF-8");
        QTest::newRow("encoded surrogate") << QByteArray("[\"\xED\xA0\x80\"]") << at(3, "invalid UTF-8");
        QTest::newRow("beyond U+10FFFF") << QByteArray("[\"\xF4\x90\x80\x80\"]") << at(3, "invalid UTF-8");
        QTest::newRow("truncated sequence") << QByteArray("[\"x\xE2\x82\"]") << at(4, "invalid UTF-8");
        QTest::newRow("lone continuation byte") << QByteArray("[\"\x80\"]") << at(3, "invalid UTF-8");
        // An unterminated string is reported at its opening quote, not at the end of the data.
        QTest::newRow("unterminated string") << QByteArray("[\"abc") << at(2, "unterminated string");
        // Unclosed containers are reported one past the last byte.
        QTest::newRow("unclosed arrays") << QByteArray("[[[") << at(4, "unexpected end of data");
        QTest::newRow("data after the document") << QByteArray("[1] x") << at(5, "unexpected data after the end of the document");
        QTest::newRow("empty") << QByteArray() << at(1, "unexpected end of data");
        QTest::newRow("whitespace only") << QByteArray(" \n") << QStringLiteral("JSON error at line 2, column 1: unexpected end of data");
        QTest::newRow("line and column")
            << QByteArray("[\n  1,\n  ]") << QStringLiteral("JSON error at line 3, column 3: expected a value");
    }
    void grammar()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QCOMPARE(errorOf(document, false), error);
        QCOMPARE(errorOf(document, true), error);
    }

    void deepNestingIsSkippedWithoutRecursion()
    {
        // skipValue must get through 200000 nested arrays and still read the member after them;
        // walk is not used here because it recurses once per level.
        const int depth = 200000;
        const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
        QCOMPARE(errorOf("{\"skipped\": " + deep + ", \"next\": 1}", false), QString());
        // The same depth left unclosed must end in an end-of-data error.
        QVERIFY(errorOf(QByteArray(depth, '[') + "{\"a\":" , false).contains(QLatin1StringView("unexpected end of data")));
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");

        QTest::newRow("plain") << QByteArray("\"plain text\"") << QStringLiteral("plain text");
        // Each short escape maps to its single character.
        QTest::newRow("short escapes") << QByteArray("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"") << QStringLiteral("\"\\/\b\f\n\r\t");
        QTest::newRow("\\u in the BMP") << QByteArray("\"\\u00e9\\u20AC\\u0000!\"") << QStringLiteral("\u00e9\u20ac") + QChar(0) + QLatin1Char('!');
        QTest::newRow("surrogate pair") << QByteArray("\"\\ud83d\\ude00\"") << QStringLiteral("\U0001F600");
        QTest::newRow("surrogate pair, upper case") << QByteArray("\"\\uD83D\\uDE00\"") << QStringLiteral("\U0001F600");
        // A high surrogate with no low surrogate after it becomes U+FFFD and the next character is
        // kept, whether that is the end of the string, plain text or another escape.
        QTest::newRow("high surrogate at the end") << QByteArray("\"a\\ud83d\"") << QStringLiteral("a\uFFFD");
        QTest::newRow("high surrogate before text") << QByteArray("\"\\ud83dx\"") << QStringLiteral("\uFFFDx");
        QTest::newRow("high surrogate before another escape") << QByteArray("\"\\ud83d\\u0041\"") << QStringLiteral("\uFFFDA");
        // Only the first of two high surrogates is replaced; the second pairs with the low
        // surrogate that follows.
        QTest::newRow("two high surrogates, then a low") << QByteArray("\"\\ud83d\\ud83d\\ude00\"") << QStringLiteral("\uFFFD\U0001F600");
        // A low surrogate before a high one pairs with nothing, so each becomes U+FFFD.
        QTest::newRow("low before high") << QByteArray("\"\\ude00\\ud83d\"") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("raw UTF-8 between escapes")
            << QByteArray("\"caf\xC3\xA9\\n\xF0\x9F\x98\x80\\tend\"") << QStringLiteral("caf\u00e9\n\U0001F600\tend");
    }
    void strings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QCOMPARE(decoded(json), text);
    }

    void escapedKeysCompareByValue()
    {
        // The first key has an escaped 'a' and must still equal "mapping", while "mappings" must
        // not match by prefix.
        JsonReader json("{\"m\\u0061pping\": 1, \"mapping\": 2, \"mappings\": 3}");
        QVERIFY(json.enterObject());
        JsonString key;
        QList<bool> matches;
        while (json.nextMember(key)) {
            matches << key.equals(QLatin1StringView("mapping"));
            // Each value is skipped so the reader stands at the next member.
            json.skipValue();
        }
        QVERIFY(json.finish());
        QCOMPARE(matches, QList<bool>({true, true, false}));
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("value");
        QTest::newRow("fraction") << QByteArray("1700000000.125") << 1700000000.125;
        QTest::newRow("exponent") << QByteArray("-2.5E3") << -2500.0;
        // An integer too long for a double to hold exactly still converts, to the nearest double.
        QTest::newRow("large integer") << QByteArray("12345678901234567890") << 12345678901234567890.0;
        // Out-of-range exponents become infinity with the matching sign, and the tiny value
        // becomes zero; all three reads must still succeed.
        QTest::newRow("overflow") << QByteArray("1e400") << qInf();
        QTest::newRow("negative overflow") << QByteArray("-1e400") << -qInf();
        QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
    }
    void numbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, value);
        JsonReader reader(json);
        // Starts at -1 so that a read which never stored a value could not match any expected
        // result, zero included.
        double read = -1;
        QVERIFY(reader.readNumber(read));
        QVERIFY(reader.finish());
        QCOMPARE(read, value);
    }
};

QTEST_GUILESS_MAIN(ChatImportJsonTest)
#include "tst_chatimportjson.moc"
