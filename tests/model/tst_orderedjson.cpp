/*
 * Exercises the order-keeping JSON model from both ends. parseJson must reject what strict JSON
 * rejects. writeJson must keep key order and number spelling with two-space indentation.
 * writeCanonicalJson must produce one sorted line, or nothing when a number has no finite value.
 * Set, rename and remove must keep key positions. Two tests pipe written text through a Python
 * process via runPython and compare what it reads back, so they need a runnable Python with its
 * json module.
 */
#include "model/OrderedJson.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace olvane::model;

class OrderedJsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every row must make parseJson return an empty result.
    void rejectsWhatStrictJsonRejects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comment") << QByteArray("{} // x");
        QTest::newRow("trailing comma") << QByteArray("{\"a\": [1,],}");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare minus") << QByteArray("[-]");
        // The raw tab inside the string is the failure here: control characters in strings must be
        // escaped.
        QTest::newRow("raw control character") << QByteArray("[\"a\tb\"]");
        QTest::newRow("unknown escape") << QByteArray("[\"\\x41\"]");
        QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("unicode escape with a space") << QByteArray("[\"\\u 123\"]");
        QTest::newRow("unicode escape with 0x") << QByteArray("[\"\\u0x41\"]");
        QTest::newRow("unicode escape with a sign") << QByteArray("[\"\\u+041\"]");
        QTest::newRow("unicode escape with a trailing space") << QByteArray("[\"\\u123 \"]");
        QTest::newRow("single quotes") << QByteArray("{'a': 1}");
        QTest::newRow("two documents") << QByteArray("{} {}");
        QTest::newRow("invalid utf-8") << QByteArray("[\"\xc3\x28\"]");
        // A valid document followed by a lone lead byte must still fail, so trailing bytes are
        // validated as UTF-8.
        QTest::newRow("utf-8 cut off at the end") << QByteArray("[1] \xc3");
        QTest::newRow("empty") << QByteArray("");
        // One hundred thousand unclosed brackets must make the parser return a failure rather than
        // exhaust the stack.
        QTest::newRow("very deep") << QByteArray(100000, '[');
    }
    void rejectsWhatStrictJsonRejects()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!parseJson(text));
    }

    void keepsOrderNumbersAndValues()
    {
        const QByteArray text = "{\"z\": 1.50, \"a\": [true, false, null, -0.5e+3], \"m\": {\"y\": \"\\u00e9\\/\\n\", \"b\": {}}}";
        const auto value = parseJson(text);
        QVERIFY(value);
        QCOMPARE(writeJson(*value), QByteArray("{\n  \"z\": 1.50,\n  \"a\": [\n    true,\n    false,\n    null,\n    -0.5e+3\n  ],\n"
                                               "  \"m\": {\n    \"y\": \"\xc3\xa9/\\n\",\n    \"b\": {}\n  }\n}"));
        // With sortKeys, "a" moves to the front; only the first 14 bytes are checked.
        QCOMPARE(writeJson(*value, {.sortKeys = true, .escapeSlashes = true}).left(14), QByteArray("{\n  \"a\": [\n   "));
        // Writing and reparsing must give a value equal to the original.
        QCOMPARE(parseJson(writeJson(*value)), value);
    }

    void writtenStringsReadBackInPython()
    {
        // Quote, backslash, slash, control characters, DEL, U+2028, an emoji and a lone surrogate
        // all appear, in both the key and the value.
        const QString text = QStringLiteral("q\"b\\s/") + QChar(0x01) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("\u2028\U0001F600")
            + QChar(0xd800) + QStringLiteral("end");
        JsonValue object = JsonValue::object();
        object.set(text, JsonValue::string(text));
        for (const bool escapeSlashes : {false, true}) {
            const QByteArray written = writeJson(object, {.sortKeys = false, .escapeSlashes = escapeSlashes});
            // Slash escaping must be all or nothing: no "\/" when it is off, some when it is on.
            QCOMPARE(written.contains("\\/"), escapeSlashes);
            const auto result = olvane::test::runPython(
                QStringLiteral("import sys, json\n[(k, v)] = json.loads(sys.stdin.read()).items()\n"
                               "assert k == v\nprint(json.dumps(v))"), {}, written);
            QCOMPARE(result.exitCode, 0);
            // Python re-emits the value with json.dumps. Parsing that output must give back the
            // exact original, lone surrogate included.
            QCOMPARE(parseJson(result.out.trimmed())->text(), text);
        }
    }

    void canonicalTextIsOneSortedLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("canonical");
        QTest::newRow("keys at every depth") << QByteArray("{\"b\": 1, \"a\": {\"z\": [ {\"y\": 1, \"x\": 2} ], \"B\": null}}")
                                             << QByteArray("{\"a\":{\"B\":null,\"z\":[{\"x\":2,\"y\":1}]},\"b\":1}");
        // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
        QTest::newRow("code point order") << QByteArray("{\"\xf0\x9f\x98\x80\": 1, \"\xef\xbc\xa1\": 2}")
                                          << QByteArray("{\"\xef\xbc\xa1\":2,\"\xf0\x9f\x98\x80\":1}");
        QTest::newRow("slash and non-ascii") << QByteArray("[\"a/b \\u00e9\\/\"]") << QByteArray("[\"a\\/b \xc3\xa9\\/\"]");
        QTest::newRow("repeated key: the last") << QByteArray("{\"a\": 1, \"a\": 2}") << QByteArray("{\"a\":2}");
        // Whole values lose their fraction and exponent: 5.0 becomes 5, 1e2 becomes 100, and both
        // zeros become 0. The 64-bit signed limits stay exact.
        QTest::newRow("whole numbers") << QByteArray("[5.0, 1e2, -0, -0.0, 9223372036854775807, -9223372036854775808]")
                                       << QByteArray("[5,100,0,0,9223372036854775807,-9223372036854775808]");
        // Non-integers take a shortest form: 0.10 becomes 0.1 and 0.1e1 becomes 1. 1e19 becomes
        // 1e+19, while the larger 20-digit integer is kept as its digits.
        QTest::newRow("other numbers") << QByteArray("[0.10, 1.5E-7, 1e19, 18446744073709551616, 0.1e1, 2.5]")
                                       << QByteArray("[0.1,1.5e-07,1e+19,18446744073709551616,1,2.5]");
        QTest::newRow("bare string") << QByteArray("\"x\"") << QByteArray("\"x\"");
        QTest::newRow("empty containers") << QByteArray("{\"a\": [], \"b\": {}}") << QByteArray("{\"a\":[],\"b\":{}}");
    }
    void canonicalTextIsOneSortedLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, canonical);
        const auto value = parseJson(text);
        QVERIFY(value);
        QCOMPARE(writeCanonicalJson(*value).value_or("<nothing>"), canonical);
        // Python reads the same document back from it.
        const auto result = olvane::test::runPython(
            QStringLiteral("import sys, json\na, b = sys.stdin.read().split('\\0')\nprint(json.loads(a) == json.loads(b))"), {},
            text + '\0' + canonical);
        QCOMPARE(result.out.trimmed(), QByteArray("True"));
    }

    void canonicalTextRefusesNumbersWithoutAFiniteValue()
    {
        // 1e400 overflows to infinity, so the whole canonical write fails even though the number
        // is nested.
        QVERIFY(!writeCanonicalJson(*parseJson("[1, {\"a\": 1e400}]")));
        QVERIFY(!writeCanonicalJson(*parseJson("-1E999")));
    }

    void setRenameAndRemoveKeepPositions()
    {
        JsonValue object = *parseJson("{\"a\": 1, \"olvane\": 2, \"b\": 3, \"olvane\": 4}");
        // With a repeated key, find() returns the last value.
        QCOMPARE(object.find(QStringLiteral("olvane"))->text(), QStringLiteral("4")); // what readers see
        // Renaming merges the duplicates into one entry at the first position, holding the last
        // value: a, Olvane 4, b.
        QVERIFY(object.rename(QStringLiteral("olvane"), QStringLiteral("Olvane")));
        QCOMPARE(writeJson(object), QByteArray("{\n  \"a\": 1,\n  \"Olvane\": 4,\n  \"b\": 3\n}"));
        // Setting an existing key keeps its position, a new key is appended at the end, and remove
        // drops a key without moving the others.
        object.set(QStringLiteral("a"), JsonValue::string(QStringLiteral("x")));
        object.set(QStringLiteral("c"), JsonValue::integer(7));
        QVERIFY(object.remove(QStringLiteral("b")));
        QCOMPARE(writeJson(object), QByteArray("{\n  \"a\": \"x\",\n  \"Olvane\": 4,\n  \"c\": 7\n}"));
    }
};

// Runs each private slot as a test without a GUI application.
QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "tst_orderedjson.moc"
