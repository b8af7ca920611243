/*
 * Table-driven checks of the team pages' text helpers and the trait row's confidence bar: byte
 * sizes, counts and role labels, trimming of typed text, the trait preview and the bar's fill
 * width.
 */
#include "pages/team/TeamFormat.h"
#include "pages/team/TeamRows.h"

#include <QtTest>

using namespace olvane;
using namespace olvane::pages;
using namespace Qt::Literals::StringLiterals;

class TeamFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Below 1024 the value is shown as plain bytes, negatives included. KB values are whole
    // numbers rounded down, so 1536 gives 1 KB and 1048575 gives 1023 KB. From 1048576 the unit is
    // MB with one decimal. No larger unit exists, so 5 GiB is 5 × 1024 = 5120.0 MB.
    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("negative") << qint64(-5) << u"-5 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1024") << qint64(1024) << u"1 KB"_s;
        QTest::newRow("1536 rounds down") << qint64(1536) << u"1 KB"_s;
        QTest::newRow("1048575") << qint64(1048575) << u"1023 KB"_s;
        QTest::newRow("1 MiB") << qint64(1048576) << u"1.0 MB"_s;
        QTest::newRow("1.5 MiB") << qint64(1572864) << u"1.5 MB"_s;
        QTest::newRow("5 GiB has no larger unit") << qint64(5) * 1024 * 1024 * 1024 << u"5120.0 MB"_s;
    }
    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(team::formatBytes(bytes), text);
    }

    // Even with a German default locale the decimal point stays a dot and counts get no group
    // separator; the saved locale is restored at the end.
    void formatBytesIgnoresTheLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(team::formatBytes(1572864), u"1.5 MB"_s);
        QCOMPARE(team::plainCount(12345), u"12345"_s);
        QLocale::setDefault(before);
    }

    // activeKeysText uses the singular only for one key. memberRoleLabel gives "Read-only" only
    // for exactly "readonly" and "Member" for anything else. keyRoleLabel gives "Read-only" for
    // "read_only" and "Read/write" otherwise.
    void wording()
    {
        QCOMPARE(team::activeKeysText(0), u"0 active keys"_s);
        QCOMPARE(team::activeKeysText(1), u"1 active key"_s);
        QCOMPARE(team::activeKeysText(2), u"2 active keys"_s);
        QCOMPARE(team::memberRoleLabel(u"readonly"_s), u"Read-only"_s);
        QCOMPARE(team::memberRoleLabel(u"Admin"_s), u"Member"_s); // compared exactly
        QCOMPARE(team::memberRoleLabel(u"owner"_s), u"Member"_s);
        QCOMPARE(team::keyRoleLabel(u"read_only"_s), u"Read-only"_s);
        QCOMPARE(team::keyRoleLabel(u"owner"_s), u"Read/write"_s);
        QCOMPARE(team::removalNoteText(u"ana"_s, 2),
                 u"ana was removed but still holds 2 active key(s). Revoke them below if that isn't intended."_s);
    }

    // Only spaces, tabs and no-break spaces at the ends are removed; line breaks and inner spaces
    // stay, and a string of blanks becomes empty.
    void trimSpacesAndTabs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces") << u"  user-abc123  "_s << u"user-abc123"_s;
        QTest::newRow("tabs and no-break space") << u"\t\u00A0ana\t"_s << u"ana"_s;
        QTest::newRow("line breaks stay") << u"\nana\n"_s << u"\nana\n"_s;
        QTest::newRow("inner space stays") << u" a b "_s << u"a b"_s;
        QTest::newRow("only blanks") << u" \t "_s << QString();
    }
    void trimSpacesAndTabs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, trimmed);
        QCOMPARE(team::trimSpacesAndTabs(typed), trimmed);
    }

    // The preview holds at most two "key: value" items and counts the rest as "+N", so five traits
    // give two items and "+3".
    void traitPreview_data()
    {
        QTest::addColumn<int>("traits");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("more");
        QTest::newRow("none") << 0 << 0 << QString();
        QTest::newRow("one") << 1 << 1 << QString();
        QTest::newRow("two") << 2 << 2 << QString();
        QTest::newRow("five") << 5 << 2 << u"+3"_s;
    }
    void traitPreview()
    {
        QFETCH(int, traits);
        QFETCH(int, items);
        QFETCH(QString, more);
        model::UserProfile profile;
        for (int i = 0; i < traits; ++i)
            profile.traits.insert(u"k%1"_s.arg(i), u"v"_s);
        const auto preview = team::traitPreview(profile);
        QCOMPARE(preview.items.size(), items);
        QCOMPARE(preview.more, more);
        if (items > 0)
            QCOMPARE(preview.items.first(), u"k0: v"_s);
    }

    // The fill is consistent with an 80-unit track: 0.5 gives 40 and 1.2 gives 96, past the
    // track's end, while negatives clamp to 0.
    void confidenceBar()
    {
        QCOMPARE(TraitRowDelegate::barFill(0.5), 40.0);
        QCOMPARE(TraitRowDelegate::barFill(1.2), 96.0); // runs past the track
        QCOMPARE(TraitRowDelegate::barFill(-0.3), 0.0);
    }
};

QTEST_MAIN(TeamFormatTest)
#include "tst_teamformat.moc"
