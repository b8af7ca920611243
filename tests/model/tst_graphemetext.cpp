#include "model/GraphemeText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <unicode/uchar.h>
#include <unicode/uversion.h>

using namespace olvane::model;

namespace {

const QString breakTestPath = QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");

// One row of the Unicode Consortium's break test: the text and the positions (UTF-16 units)
// where a cluster ends.
struct BreakCase {
    int line = 0;
    QString text;
    QList<qsizetype> ends;
    QList<char32_t> codePoints;
};

QList<BreakCase> readBreakCases(const QByteArray &file)
{
    QList<BreakCase> cases;
    int line = 0;
    for (const QByteArray &raw : file.split('\n')) {
        ++line;
        const QByteArray row = raw.left(raw.indexOf('#')).trimmed();
        if (row.isEmpty())
            continue;
        BreakCase parsed;
        parsed.line = line;
        for (const QByteArray &token : row.split(' ')) {
            if (token == "\xC3\xB7") { // ÷
                if (!parsed.text.isEmpty())
                    parsed.ends.append(parsed.text.size());
            } else if (token != "\xC3\x97") { // ×
                const char32_t code = char32_t(token.toUInt(nullptr, 16));
                parsed.codePoints.append(code);
                if (QChar::requiresSurrogates(code)) {
                    parsed.text += QChar(QChar::highSurrogate(code));
                    parsed.text += QChar(QChar::lowSurrogate(code));
                } else {
                    parsed.text += QChar(char16_t(code)); // lone surrogates are test data too
                }
            }
        }
        cases.append(parsed);
    }
    return cases;
}

// "15.0.0" from the file's first line "# GraphemeBreakTest-15.0.0.txt".
QString fileUnicodeVersion(const QByteArray &file)
{
    static const QRegularExpression name(QStringLiteral(R"(GraphemeBreakTest-(\d+\.\d+)\.\d+\.txt)"));
    return name.match(QString::fromLatin1(file.left(200))).captured(1);
}

QString icuUnicodeVersion()
{
    UVersionInfo version;
    u_getUnicodeVersion(version);
    return QStringLiteral("%1.%2").arg(version[0]).arg(version[1]);
}

} // namespace

class GraphemeTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every row of the Unicode Consortium's conformance test for extended grapheme clusters:
    // the count and a cut after each cluster. When the file is for a newer Unicode version than
    // ICU's data, rows holding a code point ICU does not know yet (unassigned there) are skipped;
    // with equal versions nothing is skipped.
    void followsTheUnicodeBreakTest()
    {
        QFile file(breakTestPath);
        if (!file.open(QIODevice::ReadOnly))
            QSKIP("GraphemeBreakTest.txt is missing: scripts/setup installs Debian's unicode-data");
        const QByteArray content = file.readAll();
        const bool sameVersion = fileUnicodeVersion(content) == icuUnicodeVersion();
        const QList<BreakCase> cases = readBreakCases(content);
        QVERIFY(cases.size() > 500);
        int skipped = 0;
        for (const BreakCase &row : cases) {
            const bool unknownToIcu = std::any_of(row.codePoints.begin(), row.codePoints.end(),
                                                  [](char32_t c) { return u_charType(UChar32(c)) == U_UNASSIGNED; });
            if (!sameVersion && unknownToIcu) {
                ++skipped;
                continue;
            }
            const QByteArray where = "line " + QByteArray::number(row.line);
            QVERIFY2(graphemeCount(row.text) == row.ends.size(), where.constData());
            for (qsizetype k = 0; k < row.ends.size(); ++k)
                QVERIFY2(graphemeCutPosition(row.text, k + 1) == row.ends.at(k), where.constData());
            // From any position, back to the end of the last whole cluster before it.
            for (qsizetype position = 0; position <= row.text.size(); ++position) {
                qsizetype expected = 0;
                for (const qsizetype end : row.ends)
                    expected = end <= position ? end : expected;
                QVERIFY2(graphemeBoundaryAtOrBefore(row.text, position) == expected, where.constData());
            }
        }
        if (skipped > 0)
            qInfo("%d rows skipped: their code points are newer than ICU's Unicode %s", skipped, qPrintable(icuUnicodeVersion()));
    }

    void countsAndCutsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("cutAfterTwo");

        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        QTest::newRow("empty") << QString() << qsizetype(0) << qsizetype(0);
        QTest::newRow("ascii") << QStringLiteral("abc") << qsizetype(3) << qsizetype(2);
        QTest::newRow("family emoji is one") << family + family << qsizetype(2) << qsizetype(22);
        QTest::newRow("Devanagari then emoji") << QStringLiteral("\u0915\U0001F600!") << qsizetype(3) << qsizetype(3);
        QTest::newRow("Thai vowel sign joins its letter") << QStringLiteral("\u0E2A\u0E27\u0E31") << qsizetype(2) << qsizetype(3);
        QTest::newRow("flags pair up") << QStringLiteral("\U0001F1F3\U0001F1F4\U0001F1F8\U0001F1EA") << qsizetype(2) << qsizetype(8);
        QTest::newRow("CRLF") << QStringLiteral("\r\n\r\n") << qsizetype(2) << qsizetype(4);
    }
    void countsAndCutsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, cutAfterTwo);
        QCOMPARE(graphemeCount(text), count);
        QCOMPARE(graphemeCutPosition(text, 2), cutAfterTwo);
        QCOMPARE(leadingGraphemes(text, 2), text.first(cutAfterTwo));
        QCOMPARE(graphemeCutPosition(text, 0), qsizetype(0));
        QCOMPARE(graphemeCutPosition(text, 100), text.size());
    }

    // The count runs over the whole text, far beyond any first part of it.
    void countsALongText()
    {
        const QString text = QString(20000, QLatin1Char('a')) + QStringLiteral("\U0001F600").repeated(30000);
        QCOMPARE(graphemeCount(text), qsizetype(50000));
        QCOMPARE(graphemeCutPosition(text, 20001), qsizetype(20002));
        // Flags pair up from the start of their run, however far back it starts.
        const QString flags = QStringLiteral("x") + QStringLiteral("\U0001F1F3\U0001F1F4").repeated(5000);
        QCOMPARE(graphemeBoundaryAtOrBefore(flags, flags.size() - 2), flags.size() - 4);
        QCOMPARE(graphemeBoundaryAtOrBefore(flags, flags.size() - 4), flags.size() - 4);
        QCOMPARE(graphemeBoundaryAtOrBefore(text, 20003), qsizetype(20002));
    }
};

QTEST_GUILESS_MAIN(GraphemeTextTest)
#include "tst_graphemetext.moc"
