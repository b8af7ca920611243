/*
 * Checks how the Hermes YAML entry reads scalars written by hand: plain, single-quoted and
 * double-quoted, with escapes of two, four and eight hex digits. It also checks that whatever the
 * double-quoted writer produces reads back as the same text. Malformed double-quoted input reads
 * as an empty string.
 */
#include "connectors/HermesYamlEntry.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace olvane::connectors;
using namespace Qt::StringLiterals;

class HermesYamlScalarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsScalars_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("value");
        // A plain scalar ends before " #", so the trailing comment and the blank in front of it
        // are dropped.
        QTest::newRow("plain with comment") << u"/bin/x # note"_s << u"/bin/x"_s;
        QTest::newRow("single-quoted, doubled quote") << u"'it''s'"_s << u"it's"_s;
        QTest::newRow("double-quoted simple escapes") << u"\"a\\tb\\\\c\\\"\""_s << u"a\tb\\c\""_s;
        QTest::newRow("\\x escape") << u"\"\\x41\""_s << u"A"_s;
        QTest::newRow("\\u byte order mark kept") << u"\"a\\uFEFFb\""_s << QStringLiteral("a\uFEFFb");
        QTest::newRow("\\u byte order mark first") << u"\"\\ufeff/bin/x\""_s << QStringLiteral("\uFEFF/bin/x");
        // An eight-digit \U escape above the BMP becomes one code point, which is a surrogate pair
        // in the QString.
        QTest::newRow("\\U outside the BMP") << u"\"\\U0001F600\""_s << QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("unclosed double quote") << u"\"abc"_s << QString();
        QTest::newRow("bad escape") << u"\"\\q\""_s << QString();
        QTest::newRow("short \\u escape") << u"\"\\u12\""_s << QString();
    }
    void readsScalars()
    {
        QFETCH(QString, written);
        QFETCH(QString, value);
        QCOMPARE(HermesYamlEntry::scalarValue(written), value);
    }

    // What the installer writes is read back as the same text.
    void quotedValuesReadBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("backslash and quote") << u"C:\\a \"b\""_s;
        // Covers a C0 control, DEL, NEL and the line separator, which a plain or single-quoted
        // scalar could not carry literally.
        QTest::newRow("controls") << QStringLiteral("a\x01\x7f\u0085\u2028z");
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFF/opt/olvane\uFEFF");
        QTest::newRow("non-characters") << QStringLiteral("x\uFFFEy");
    }
    void quotedValuesReadBack()
    {
        QFETCH(QString, value);
        // The round trip goes through the writer, so any character it emits raw must be one the
        // reader accepts unchanged.
        QCOMPARE(HermesYamlEntry::scalarValue(HermesYamlEntry::yamlDoubleQuoted(value)), value);
    }
};

QTEST_GUILESS_MAIN(HermesYamlScalarTest)
#include "tst_hermesyamlscalar.moc"
