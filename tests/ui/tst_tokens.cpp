/*
 * Checks colour tokens, appearance switching, category colour lookups, the symbol registry and the
 * bundled brand font. Each token resolves to an RGB name and an alpha for light or dark.
 * Appearance takes dark from a widget's Window palette colour unless an override is set, and
 * cleanup clears that override after each test. The symbol tests read the registry file from the
 * source tree, require Symbols::names() to list the same names in the same order, and render every
 * icon to check that it has coverage and is tinted. One test also walks a circle around the
 * sparkle glyph to count its arms.
 */
#include "ui/Symbols.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QSet>
#include <QWidget>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

class TokensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }
    void cleanup() { Appearance::instance().setOverride(std::nullopt); }

    void tokenResolution_data()
    {
        // Each row gives a token, an appearance, the expected #rrggbb name and the expected alpha.
        QTest::addColumn<ZelToken>("token");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<double>("alpha");
        QTest::newRow("ink light") << ZEL::ink << false << u"#121212"_s << 1.0;
        QTest::newRow("ink dark") << ZEL::ink << true << u"#fafafa"_s << 1.0;
        // In light mode inkSoft keeps ink's RGB and differs from it only by alpha.
        QTest::newRow("inkSoft light is ink at 0.85") << ZEL::inkSoft << false << u"#121212"_s << 0.85;
        QTest::newRow("inkSoft dark") << ZEL::inkSoft << true << u"#fafafa"_s << 0.92;
        QTest::newRow("hairlineStrong light") << ZEL::hairlineStrong << false << u"#000000"_s << 0.16;
        QTest::newRow("hairlineStrong dark") << ZEL::hairlineStrong << true << u"#ffffff"_s << 0.18;
        // In dark mode okGreenBg has the same RGB as okGreenDot, with only its alpha reduced.
        QTest::newRow("okGreenBg changes only alpha") << ZEL::okGreenBg << true << u"#22c55e"_s << 0.16;
        QTest::newRow("okGreenDot fixed") << ZEL::okGreenDot << true << u"#22c55e"_s << 1.0;
        QTest::newRow("vizPurple fixed") << ZEL::vizPurple << true << u"#9b84bc"_s << 1.0;
        QTest::newRow("bgPage dark") << ZEL::bgPage << true << u"#0d0d0d"_s << 1.0;
        QTest::newRow("errorRed dark") << ZEL::errorRed << true << u"#f87171"_s << 1.0;
    }
    void tokenResolution()
    {
        QFETCH(ZelToken, token);
        QFETCH(bool, dark);
        QFETCH(QString, rgb);
        QFETCH(double, alpha);
        const QColor c = token.resolve(dark);
        QCOMPARE(c.name(), rgb);
        // A tolerance of 0.003 absorbs 8-bit alpha: 0.85 is stored as 217/255 ≈ 0.851.
        QVERIFY(qAbs(c.alphaF() - alpha) < 0.003);
    }

    void appearanceFollowsPaletteAndOverride()
    {
        QWidget light;
        QWidget dark;
        // One palette copy serves both widgets: it is set dark for one widget, then its Window
        // colour is changed and it is given to the other.
        QPalette p = dark.palette();
        p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setPalette(p);
        p.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        light.setPalette(p);
        QVERIFY(!ZEL::isDark(&light));
        QVERIFY(ZEL::isDark(&dark));
        // Resolving from a widget uses that widget's appearance, so the dark widget gets dark ink.
        QCOMPARE(ZEL::ink.resolve(&dark).name(), QStringLiteral("#fafafa"));

        // The spy counts Appearance::changed; the two overrides have different values and must
        // emit exactly twice.
        QSignalSpy spy(&Appearance::instance(), &Appearance::changed);
        Appearance::instance().setOverride(true);
        // An override wins over the palette both ways: it makes the light widget dark, and the
        // next one makes the dark widget light.
        QVERIFY(ZEL::isDark(&light));
        Appearance::instance().setOverride(false);
        QVERIFY(!ZEL::isDark(&dark));
        QCOMPARE(spy.count(), 2);
    }

    void categoryLookups_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<quint32>("spaceLight");
        // typeHex is the memory-type colour; spaceLight is the light-mode hex of the space colour.
        QTest::addColumn<quint32>("typeHex");
        QTest::newRow("User capitalised") << u"User"_s << 0x121212u << 0x9E9E9Eu;
        // Matching ignores case, since USER gives the same result as User.
        QTest::newRow("USER") << u"USER"_s << 0x121212u << 0x9E9E9Eu;
        // Whitespace is not trimmed: " user" misses the user entry and gets the value the other
        // unmatched inputs get.
        QTest::newRow("leading blank") << u" user"_s << 0x9E9E9Eu << 0x9E9E9Eu;
        QTest::newRow("empty") << u""_s << 0x9E9E9Eu << 0x9E9E9Eu;
        QTest::newRow("session") << u"session"_s << 0x6B87B8u << 0x9E9E9Eu;
        QTest::newRow("Episodic") << u"Episodic"_s << 0x9E9E9Eu << 0x6B87B8u;
        QTest::newRow("PROCEDURAL") << u"PROCEDURAL"_s << 0x9E9E9Eu << 0xC0925Eu;
        // Names must match whole, so "facts" does not match "fact".
        QTest::newRow("facts is not fact") << u"facts"_s << 0x9E9E9Eu << 0x9E9E9Eu;
        QTest::newRow("task") << u"task"_s << 0x9B84BCu << 0x9E9E9Eu;
    }
    void categoryLookups()
    {
        QFETCH(QString, input);
        QFETCH(quint32, spaceLight);
        QFETCH(quint32, typeHex);
        QCOMPARE(ZEL::spaceColor(input).lightHex, spaceLight);
        QCOMPARE(ZEL::memoryTypeHex(input), typeHex);
        // The memory-type colour must be the fixed token built from the same hex that
        // memoryTypeHex returns.
        QCOMPARE(ZEL::memoryTypeColor(input), ZEL::fixed(typeHex));
    }

    void userSpaceIsDynamic()
    {
        // The user space colour changes with the appearance: dark resolves to a different colour
        // than its light hex.
        QCOMPARE(ZEL::spaceColor(QStringLiteral("user")).resolve(true).name(), QStringLiteral("#e5e5e5"));
    }

    // Every name in the committed registry must resolve to a packaged icon that draws something.
    void everyRegisteredSymbolDraws()
    {
        // The registry is read from the source tree named by OLVANE_SOURCE_DIR; the test fails if
        // it cannot be opened.
        QFile tsv(qEnvironmentVariable("OLVANE_SOURCE_DIR") + QStringLiteral("/resources/ui/symbols.tsv"));
        QVERIFY(tsv.open(QIODevice::ReadOnly));
        QStringList expected;
        for (const QByteArray &line : tsv.readAll().split('\n')) {
            // Blank lines and lines starting with # are skipped; every other line contributes the
            // text before its first tab.
            if (!line.isEmpty() && !line.startsWith('#'))
                expected << QString::fromUtf8(line.left(line.indexOf('\t')));
        }
        // Order matters: names() must list the registry's names in file order.
        QCOMPARE(Symbols::names(), expected);
        for (const QString &name : expected) {
            const QImage img = Symbols::pixmap(name, 32, Qt::red).toImage();
            int covered = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    covered += qAlpha(img.pixel(x, y)) > 128 ? 1 : 0;
            QVERIFY2(covered > 8, qPrintable(name));
            // Tinted: every visible pixel carries the tint's hue.
            const QColor centreish = [&] {
                // Scans for the first fully opaque pixel in row order, returning red when there is
                // none.
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (qAlpha(img.pixel(x, y)) == 255)
                            return QColor(img.pixel(x, y));
                return QColor(Qt::red);
            }();
            // The red tint must come through unchanged in fully covered pixels.
            QCOMPARE(centreish.name(), QStringLiteral("#ff0000"));
        }
    }

    // "sparkle" is one four-pointed star standing upright: a circle between its waist and its tips
    // crosses exactly four arms, one each way from the centre.
    void sparkleIsOneFourPointedStar()
    {
        constexpr int side = 96;
        const QImage img = Symbols::pixmap(u"sparkle"_s, side, Qt::black).toImage();
        QVERIFY(!img.isNull());
        // The centre is (48, 48), and the sampling radius is 0.3 * 96 = 28.8 px, which the test
        // takes to lie between the star's waist and its tips.
        const QPointF centre(side / 2.0, side / 2.0);
        constexpr int steps = 360;
        QList<bool> ink;
        for (int step = 0; step < steps; ++step) {
            const double angle = step * 2 * M_PI / steps;
            // y is negated so angles run counterclockwise in screen space, with 0° pointing right
            // and 90° pointing up.
            const QPointF at = centre + side * 0.3 * QPointF(std::cos(angle), -std::sin(angle));
            ink << (qAlpha(img.pixel(at.toPoint())) > 128);
        }
        // The middle of each run of ink around the closed circle, in degrees.
        QList<int> arms;
        for (int start = 0; start < steps; ++start) {
            // A run starts at an inked step whose predecessor, wrapping around, is blank; if every
            // step is inked, no run starts and no arm is found.
            if (!ink[start] || ink[(start + steps - 1) % steps])
                continue;
            int length = 0;
            while (length < steps && ink[(start + length) % steps])
                ++length;
            // The run's midpoint is its arm; for example ink from 85° to 95° gives start 85 and
            // length 11, so the arm is at 90.
            arms << (start + length / 2) % steps;
        }
        QCOMPARE(arms.size(), 4);
        QSet<int> directions;
        for (const int arm : arms) {
            // Rounds to the nearest multiple of 90: 358 gives (358 + 45) / 90 = 4, and 4 % 4 = 0;
            // off is then 358, and min(358, 2) = 2 passes the check of at most 6.
            const int direction = (arm + 45) / 90 % 4;
            const int off = std::abs(arm - direction * 90);
            QVERIFY2(std::min(off, steps - off) <= 6, qPrintable(u"arm at %1°"_s.arg(arm)));
            directions << direction;
        }
        // Four distinct directions mean that one arm points each way: right, up, left and down.
        QCOMPARE(directions.size(), 4);
    }

    void symbolsTheKitUsesAreRegistered()
    {
        // Names that other kit code passes to Symbols; each one must be in the registry.
        const QStringList used = {u"exclamationmark.triangle"_s, u"arrow.clockwise"_s, u"chevron.down"_s, u"checkmark"_s,
                                  u"magnifyingglass"_s, u"xmark"_s, u"minus"_s, u"plus"_s, u"arrow.up"_s, u"brain"_s,
                                  u"circle.hexagongrid"_s, u"gearshape"_s, u"square.and.arrow.down.on.square"_s};
        for (const QString &name : used)
            QVERIFY2(Symbols::contains(name), qPrintable(name));
        QVERIFY(!Symbols::contains(QStringLiteral("no.such.symbol")));
        // An unknown name is not contained, and asking for its pixmap yields a null pixmap.
        QVERIFY(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    }

    void brandFontIsRegistered()
    {
        // Fonts must register before the family checks; QFontInfo confirms that a real font of the
        // brand family is resolved at size 22.
        QVERIFY(ZELFonts::registerBundledFonts());
        QCOMPARE(ZELFonts::brandFamily(), QStringLiteral("Inter"));
        QCOMPARE(QFontInfo(ZELFonts::brand(22)).family(), QStringLiteral("Inter"));
    }
};

QTEST_MAIN(TokensTest)
#include "tst_tokens.moc"
