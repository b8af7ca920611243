/*
 * Tests the ordered JSON parser and writer against strict JSON rules, exact round trips and a
 * Python reader. parseJson returns an optional-like value that is empty for rejected input.
 * writeJson indents by two spaces and keeps key order and the original spelling of numbers unless
 * sortKeys is set. runPython feeds the written bytes to the script's stdin and returns its exit
 * code and output.
 */
#include "connectors/OrderedJson.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace olvane::connectors;

class OrderedJsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // parseJson must return empty for every row, including 100000 unclosed array openers.
    void rejectsWhatStrictJsonRejects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comment") << QByteArray("{} // x");
        QTest::newRow("trailing comma") << QByteArray("{\"a\": [1,],}");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare minus") << QByteArray("[-]");
        // The tab is a raw byte inside the string, which strict JSON forbids.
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
        QTest::newRow("utf-8 cut off at the end") << QByteArray("[1] \xc3");
        QTest::newRow("empty") << QByteArray("");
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
        // With sortKeys, "a" must come before "z".
        QCOMPARE(writeJson(*value, {.sortKeys = true, .escapeSlashes = true}).left(14), QByteArray("{\n  \"a\": [\n   "));
        QCOMPARE(parseJson(writeJson(*value)), value);
    }

    void writtenStringsReadBackInPython()
    {
        // The text mixes characters that need escaping, U+2028, a non-BMP emoji and an unpaired
        // high surrogate. It is used as both key and value.
        const QString text = QStringLiteral("q\"b\\s/") + QChar(0x01) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("\u2028\U0001F600")
            + QChar(0xd800) + QStringLiteral("end");
        JsonValue object = JsonValue::object();
        object.set(text, JsonValue::string(text));
        for (const bool escapeSlashes : {false, true}) {
            const QByteArray written = writeJson(object, {.sortKeys = false, .escapeSlashes = escapeSlashes});
            QCOMPARE(written.contains("\\/"), escapeSlashes);
            // Python checks that key and value decode equal, then re-encodes the value with
            // json.dumps for parseJson to read back.
            const auto result = olvane::test::runPython(
                QStringLiteral("import sys, json\n[(k, v)] = json.loads(sys.stdin.read()).items()\n"
                               "assert k == v\nprint(json.dumps(v))"), {}, written);
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(parseJson(result.out.trimmed())->text(), text);
        }
    }

    void setRenameAndRemoveKeepPositions()
    {
        // olvane appears twice, and lookups see the last value.
        JsonValue object = *parseJson("{\"a\": 1, \"olvane\": 2, \"b\": 3, \"olvane\": 4}");
        QCOMPARE(object.find(QStringLiteral("olvane"))->text(), QStringLiteral("4")); // what readers see
        // Rename leaves one entry, at the first duplicate's position, holding the later value 4.
        QVERIFY(object.rename(QStringLiteral("olvane"), QStringLiteral("Olvane")));
        QCOMPARE(writeJson(object), QByteArray("{\n  \"a\": 1,\n  \"Olvane\": 4,\n  \"b\": 3\n}"));
        // Setting an existing key keeps its position, while a new key is appended.
        object.set(QStringLiteral("a"), JsonValue::string(QStringLiteral("x")));
        object.set(QStringLiteral("c"), JsonValue::integer(7));
        QVERIFY(object.remove(QStringLiteral("b")));
        QCOMPARE(writeJson(object), QByteArray("{\n  \"a\": \"x\",\n  \"Olvane\": 4,\n  \"c\": 7\n}"));
    }
};

QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "tst_orderedjson.moc"
