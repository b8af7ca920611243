/*
 * Checks the TOML text helpers. Values escaped by tomlBasicString are written to a file and read
 * back through tomllib. decodeBasicString accepts or refuses strings and reports where a string
 * ends. Splitting text into lines and joining it back gives the same text, and the dominant line
 * ending is chosen from the lines.
 */
#include "engine/TomlText.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::engine;

class TomlTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escapedValuesRoundTripThroughTomllib_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("abc");
        QTest::newRow("quote and backslash") << QStringLiteral("C:\\dir\\\"x\"");
        QTest::newRow("line breaks") << QStringLiteral("a\nb\r\nc");
        QTest::newRow("controls") << QStringLiteral("\t\b\f") + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
        // The quote and line breaks must stay escaped inside one string, so reading back yields
        // the single key v with this text and no `[evil]` table.
        QTest::newRow("table injection") << QStringLiteral("x\"\n[evil]\nk = \"v");
        QTest::newRow("non-ascii") << QStringLiteral("caf\u00e9 \u2028 \U0001F600");
    }
    void escapedValuesRoundTripThroughTomllib()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.toml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("v = ") + tomlBasicString(value) + QLatin1Char('\n')).toUtf8());
        file.close();
        const QByteArray json = olvane::test::tomlFileAsJson(path);
        QVERIFY2(!json.isEmpty(), "tomllib rejected the file");
        QCOMPARE(QJsonDocument::fromJson(json).object().value(QStringLiteral("v")).toString(), value);

        // The end position is just past the closing quote. The appended " # c" is 4 characters, so
        // end is size - 4.
        const QString written = tomlBasicString(value) + QStringLiteral(" # c");
        qsizetype end = 0;
        QCOMPARE(decodeBasicString(written, 0, &end), value);
        QCOMPARE(end, written.size() - 4);
    }

    void decodingRefusesBadStrings()
    {
        for (const char *bad : {"\"open", "\"bad \\q\"", "\"\\u12\"", "\"\\uD800\"", "x\"\"", "\"\\", "\"\\u+041\"", "\"\\x4\""})
            QVERIFY2(!decodeBasicString(QString::fromUtf8(bad), 0), bad);
        QCOMPARE(decodeBasicString(QStringLiteral("\"\\U0001F600\\u00e9\""), 0), QStringLiteral("\U0001F600\u00e9"));
        // A zero-width no-break space is text like any other, escaped or not.
        QCOMPARE(decodeBasicString(QStringLiteral("\"\\uFEFF\""), 0), QStringLiteral("\uFEFF"));
        QCOMPARE(decodeBasicString(QStringLiteral("\"a\\U0000FEFFb\""), 0), QStringLiteral("a\uFEFFb"));
        QCOMPARE(decodeEscapes(u"\\uFEFF\\uFEFF"), QStringLiteral("\uFEFF\uFEFF"));
        // TOML 1.1 escapes, as newer clients write them.
        QCOMPARE(decodeBasicString(QStringLiteral("\"\\e[0m\\x41\""), 0), QStringLiteral("\x1b[0mA"));
    }

    // Only LF and CRLF end a line, so a lone CR and U+2028 stay in the line's content. A final
    // line without a break still counts, and joining the lines must give back the exact input.
    void splitKeepsLineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("lf") << QStringLiteral("a\nb\n") << 2;
        QTest::newRow("crlf, no final break") << QStringLiteral("a\r\nb") << 2;
        QTest::newRow("mixed") << QStringLiteral("a\r\n\nb\r\n") << 3;
        QTest::newRow("lone cr and u2028 are content") << QStringLiteral("a\rb\u2028c\n") << 1;
        QTest::newRow("blank lines") << QStringLiteral("\n\n") << 2;
    }
    void splitKeepsLineEnds()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        const QList<TextLine> lines = splitTextLines(text);
        QCOMPARE(lines.size(), count);
        QCOMPARE(joinTextLines(lines), text);
    }

    // In both mixed cases with one ending of each, the first line's ending wins. Text with no line
    // ending falls back to LF.
    void dominantEndingFollowsTheFile()
    {
        QCOMPARE(dominantLineEnding(splitTextLines(QStringLiteral("a\r\nb\n"))), QStringLiteral("\r\n"));
        QCOMPARE(dominantLineEnding(splitTextLines(QStringLiteral("a\nb\r\n"))), QStringLiteral("\n"));
        QCOMPARE(dominantLineEnding(splitTextLines(QStringLiteral("a"))), QStringLiteral("\n"));
    }
};

QTEST_GUILESS_MAIN(TomlTextTest)
#include "tst_tomltext.moc"
