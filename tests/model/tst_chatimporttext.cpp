/*
 * Checks that keepFirstCharacters trims a string in place to at most kMaxExportedMessageLength
 * whole grapheme clusters and never splits one. The rows show the limit is 4000 clusters. Each row
 * puts that limit inside a flag, an emoji with modifier or joiners, a CRLF, Thai or Devanagari
 * text, or a run of 20000 combining marks. Text at or under the limit must come back unchanged.
 */
#include "model/chatimport/ImportText.h"

#include <QTest>

using namespace olvane::model::chatimport;

class ChatImportTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutKeepsWholeClusters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // 3999 letters leave room for exactly one more cluster, so in each row using it only the
        // first cluster after the letters survives.
        const QString a3999(3999, QLatin1Char('a'));
        QTest::newRow("shorter text stays whole") << QStringLiteral("short \U0001F600") << QStringLiteral("short \U0001F600");
        QTest::newRow("exactly the limit") << QString(4000, QLatin1Char('x')) << QString(4000, QLatin1Char('x'));
        // 4000 emoji take 8000 UTF-16 units but count as 4000 clusters, so the limit is in
        // clusters, not units.
        QTest::newRow("4000 clusters in more code units stay whole")
            << QStringLiteral("\U0001F600").repeated(4000) << QStringLiteral("\U0001F600").repeated(4000);
        QTest::newRow("plain cut") << QString(4001, QLatin1Char('x')) << QString(4000, QLatin1Char('x'));
        QTest::newRow("flag at the limit")
            << a3999 + QStringLiteral("\U0001F1F3\U0001F1F4\U0001F1F8\U0001F1EA") << a3999 + QStringLiteral("\U0001F1F3\U0001F1F4");
        QTest::newRow("skin-tone emoji at the limit")
            << a3999 + QStringLiteral("\U0001F44B\U0001F3FDz") << a3999 + QStringLiteral("\U0001F44B\U0001F3FD");
        // 3998 letters plus CRLF as one cluster make 3999, so one z still fits.
        QTest::newRow("CRLF is one character")
            << QString(3998, QLatin1Char('a')) + QStringLiteral("\r\nzz") << QString(3998, QLatin1Char('a')) + QStringLiteral("\r\nz");
        // The last cluster runs far past the first part of the text that is looked at.
        QTest::newRow("very long cluster at the limit")
            << a3999 + QLatin1Char('e') + QString(20000, QChar(0x0301)) + QStringLiteral("zz")
            << a3999 + QLatin1Char('e') + QString(20000, QChar(0x0301));
        const QString grinning = QStringLiteral("\U0001F600");
        // Count: 3000 emoji, a space, four Thai clusters (two letters stand alone, two carry a
        // vowel sign), a space = 3006, leaving 994 letters.
        QTest::newRow("emoji, Thai, then letters")
            << grinning.repeated(3000) + QStringLiteral(" \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 ") + QString(2000, QLatin1Char('a'))
            << grinning.repeated(3000) + QStringLiteral(" \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 ") + QString(994, QLatin1Char('a'));
        QTest::newRow("Devanagari letter then emoji at the limit")
            << QString(3998, QLatin1Char('a')) + QStringLiteral("\u0915\U0001F600!")
            << QString(3998, QLatin1Char('a')) + QStringLiteral("\u0915\U0001F600");
        // 3999 characters of four units each, then a family emoji across unit 16000.
        const QString accented = QStringLiteral("e\u0301\u0301\u0301").repeated(3999);
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        // The accented run is 15996 units; the family emoji spans 11 units across unit 16000 yet
        // is the 4000th cluster, so it stays whole.
        QTest::newRow("family emoji across unit 16000") << accented + family + QStringLiteral("zz") << accented + family;
    }
    void cutKeepsWholeClusters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        keepFirstCharacters(text, kMaxExportedMessageLength);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(ChatImportTextTest)
#include "tst_chatimporttext.moc"
