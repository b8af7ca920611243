/*
 * Checks that the two-decimal and shortest number texts match what C's printf writes in the C
 * locale, even after the process locale is switched to one with a decimal comma. Each row gives a
 * value and both expected texts. The slot compares them with fixedText, shortestText and the TOML
 * text of TomlValue::fixed, and for finite values also with a real snprintf call.
 */
#include "engine/NumberText.h"
#include "engine/config/TomlValue.h"

#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace olvane::engine;

class NumberTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // If this locale is not installed, setlocale fails and the tests run in the default locale
    // instead.
    void initTestCase()
    {
        // A locale with a decimal comma, where one is installed: the texts must not follow it.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

    // What C's printf("%.2f") and repr-style shortest digits write.
    void formatsLikeCsPrintf_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("twoDecimals");
        QTest::addColumn<QString>("shortest");

        // 0.125 is exact in binary, so the tie at the third digit goes to the even 2; for 0.375 it
        // goes to the even 8.
        QTest::newRow("exact tie rounds to even, down") << 0.125 << QStringLiteral("0.12") << QStringLiteral("0.125");
        QTest::newRow("exact tie rounds to even, up") << 0.375 << QStringLiteral("0.38") << QStringLiteral("0.375");
        // The stored double lies just below 0.615, so it rounds down, yet the shortest text still
        // reads 0.615.
        QTest::newRow("not a tie in binary") << 0.615 << QStringLiteral("0.61") << QStringLiteral("0.615");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("-0.00") << QStringLiteral("-0");
        QTest::newRow("rounds up to a whole number") << 0.999 << QStringLiteral("1.00") << QStringLiteral("0.999");
        QTest::newRow("small negative rounds to negative zero") << -0.001 << QStringLiteral("-0.00") << QStringLiteral("-0.001");
        QTest::newRow("whole number") << 100.0 << QStringLiteral("100.00") << QStringLiteral("100");
        QTest::newRow("large") << 1e17 << QStringLiteral("100000000000000000.00") << QStringLiteral("100000000000000000");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("inf") << QStringLiteral("inf");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("nan") << QStringLiteral("nan");
    }
    void formatsLikeCsPrintf()
    {
        QFETCH(double, value);
        QFETCH(QString, twoDecimals);
        QFETCH(QString, shortest);
        QCOMPARE(fixedText(value, 2), twoDecimals);
        QCOMPARE(shortestText(value), shortest);
        // The configuration writer's "%.2f" values are the same text.
        QCOMPARE(TomlValue::fixed(value, 2).toToml(), twoDecimals);
        if (std::isfinite(value)) {
            char c[512];
            std::snprintf(c, sizeof c, "%.2f", value);
            // snprintf follows the decimal comma set in initTestCase, so the comma is swapped for
            // a dot before the digits are compared.
            QCOMPARE(QString::fromLatin1(c).replace(QLatin1Char(','), QLatin1Char('.')), twoDecimals);
        }
    }
};

QTEST_GUILESS_MAIN(NumberTextTest)
#include "tst_numbertext.moc"
