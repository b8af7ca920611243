/*
 * Checks JsonOutline, a scanner that is fed bytes in pieces and, at finish, says whether the whole
 * input is exactly one JSON object. It also reports the length of a leading UTF-8 byte order mark
 * and keeps the raw text of the named top-level member up to a byte limit. The outline helper
 * feeds the pieces, then calls finish before reading the results. Each row runs three times: in
 * one piece, one byte at a time and two bytes at a time. The results must not depend on where a
 * split falls in a string, an escape or the mark.
 */
#include "model/wire/JsonOutline.h"

#include <QtTest>

using olvane::model::wire::JsonOutline;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Outcome {
    bool oneObject = false;
    std::optional<QByteArray> manifest;
    qsizetype byteOrderMark = 0;
};

// Fed in pieces of `piece` bytes, as a file or an answer arrives.
Outcome outline(const QByteArray &text, qsizetype piece, qsizetype keepAtMost = 1024)
{
    // Only "manifest" is kept, and only when its raw text is at most keepAtMost bytes.
    JsonOutline outline({"manifest"}, keepAtMost);
    // The last piece takes what is left: 10 bytes in pieces of 4 feed 4, 4 and 2. Empty text is
    // never fed at all.
    for (qsizetype at = 0; at < text.size(); at += piece)
        outline.feed(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)));
    Outcome outcome;
    outcome.oneObject = outline.finish();
    outcome.manifest = outline.member("manifest");
    outcome.byteOrderMark = outline.byteOrderMarkLength();
    return outcome;
}

} // namespace

// The outline tells exactly-one-object texts apart, however the text is cut into pieces, and
// keeps the raw text of the member asked for.
class JsonOutlineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outlines_data()
    {
        // Plain strings, not raw ones: moc loses its way in raw strings with unbalanced brackets.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("oneObject");
        // A null array in this column means the member must come back as nullopt.
        QTest::addColumn<QByteArray>("manifest"); // null: not kept

        const QByteArray none;
        // The kept text is the raw value alone, without the whitespace around it.
        QTest::newRow("pack") << QByteArray(
            "{\"format\":\"p\",\"manifest\": {\"version\":\"1\",\"counts\":{\"memories\":2}} ,\"memories\":[{\"a\":[1,{}]}]}")
                              << true << QByteArray("{\"version\":\"1\",\"counts\":{\"memories\":2}}");
        QTest::newRow("byte order mark and whitespace") << QByteArray("\xEF\xBB\xBF \n{\"manifest\":7}\r\n\t") << true << QByteArray("7");
        // With a repeated key, the first value is kept.
        QTest::newRow("first of two kept") << QByteArray("{\"manifest\":\"a\",\"manifest\":\"b\"}") << true << QByteArray("\"a\"");
        QTest::newRow("nested manifest is not the root's") << QByteArray("{\"x\":{\"manifest\":1}}") << true << none;
        // Quotes, backslashes and brackets inside strings must not end the string or change the
        // nesting.
        QTest::newRow("brackets and quotes inside strings")
            << QByteArray("{\"s\":\"}]{[\\\"\\\\\",\"manifest\":\"x\\\"}\"}") << true << QByteArray("\"x\\\"}\"");
        QTest::newRow("empty object") << QByteArray("{}") << true << none;
        QTest::newRow("empty text") << QByteArray() << false << none;
        QTest::newRow("array") << QByteArray("[{\"manifest\":1}]") << false << none;
        QTest::newRow("two objects") << QByteArray("{}{}") << false << none;
        // Anything but whitespace after the closing brace fails the whole text.
        QTest::newRow("members after the end") << QByteArray("{},\"mode\":\"replace\"") << false << none;
        QTest::newRow("unterminated string") << QByteArray("{\"a\":\"}") << false << none;
        QTest::newRow("unclosed") << QByteArray("{\"manifest\":{\"a\":1}") << false << none;
        QTest::newRow("mismatched brackets") << QByteArray("{\"a\":[}]}") << false << none;
        QTest::newRow("unquoted key") << QByteArray("{a:1}") << false << none;
        // A partial mark is not skipped, so the text fails.
        QTest::newRow("half a byte order mark") << QByteArray("\xEF\xBB{}") << false << none;
    }
    void outlines()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, oneObject);
        QFETCH(QByteArray, manifest);
        // A piece one byte longer than the text feeds it all at once.
        for (const qsizetype piece : {text.size() + 1, qsizetype(1), qsizetype(2)}) {
            const Outcome outcome = outline(text, piece);
            QCOMPARE(outcome.oneObject, oneObject);
            QCOMPARE(outcome.manifest, manifest.isNull() ? std::nullopt : std::optional<QByteArray>(manifest));
        }
        QCOMPARE(outline(text, 1).byteOrderMark, text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    }

    // A kept member longer than allowed counts as absent; nesting deeper than the limit breaks.
    void limits()
    {
        // With keepAtMost 11, the quoted value of 12 bytes is dropped and the one of 11 is kept,
        // quotes counted.
        QVERIFY(!outline("{\"manifest\":\"0123456789\"}", 4, 11).manifest);
        QCOMPARE(outline("{\"manifest\":\"012345678\"}", 4, 11).manifest, std::optional<QByteArray>("\"012345678\""));

        // The root object plus maximumDepth arrays fails; the root plus maximumDepth - 2 arrays
        // passes.
        const QByteArray deep = "{\"a\":" + QByteArray(JsonOutline::maximumDepth, '[') + QByteArray(JsonOutline::maximumDepth, ']') + "}";
        QVERIFY(!outline(deep, 4096).oneObject);
        const QByteArray allowed =
            "{\"a\":" + QByteArray(JsonOutline::maximumDepth - 2, '[') + QByteArray(JsonOutline::maximumDepth - 2, ']') + "}";
        QVERIFY(outline(allowed, 4096).oneObject);
    }
};

QTEST_GUILESS_MAIN(JsonOutlineTest)
#include "tst_jsonoutline.moc"
