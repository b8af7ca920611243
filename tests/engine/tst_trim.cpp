/*
 * Checks the engine's trimming helpers against a table of single characters. Each row marks its
 * character as a blank, a line break or neither. The character is wrapped around an inner "a…b"
 * text and trimmed in both modes through both the QStringView and the QString overloads. A sweep
 * over every 16-bit code unit then ties isBlank and isLineBreak to QChar::isSpace. A last case
 * checks that moving a QString into trimmed gives back text inside the same storage.
 */
#include "engine/Trim.h"

#include <QTest>

using namespace olvane::engine;

class TrimTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row holds the character and whether it is expected to go under Trim::Blanks and under
    // Trim::BlanksAndLineBreaks; a line break should go only in the second mode.
    void trimmedCharacters_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<bool>("lineBreak");

        QTest::newRow("space") << QStringLiteral(" ") << true << false;
        QTest::newRow("tab") << QStringLiteral("\t") << true << false;
        QTest::newRow("no-break space (Zs)") << QStringLiteral("\u00a0") << true << false;
        QTest::newRow("ideographic space (Zs)") << QStringLiteral("\u3000") << true << false;
        QTest::newRow("line feed") << QStringLiteral("\n") << false << true;
        QTest::newRow("carriage return") << QStringLiteral("\r") << false << true;
        // Both characters are expected to be line breaks, so each end loses the whole "\v\f" run,
        // not just its outer character.
        QTest::newRow("vertical tab and form feed") << QStringLiteral("\v\f") << false << true;
        QTest::newRow("next line U+0085") << QStringLiteral("\u0085") << false << true;
        QTest::newRow("line separator (Zl)") << QStringLiteral("\u2028") << false << true;
        QTest::newRow("paragraph separator (Zp)") << QStringLiteral("\u2029") << false << true;
        // Rows with both flags false cover characters that look invisible or control-like but must
        // survive either mode.
        QTest::newRow("zero-width space (Cf)") << QStringLiteral("\u200b") << false << false;
        QTest::newRow("information separator U+001C") << QStringLiteral("\u001c") << false << false;
        QTest::newRow("letter") << QStringLiteral("x") << false << false;
    }
    void trimmedCharacters()
    {
        QFETCH(QString, character);
        QFETCH(bool, blank);
        QFETCH(bool, lineBreak);
        // The same character inside the text always stays.
        const QString inner = QStringLiteral("a") + character + QStringLiteral("b");
        // For the space row the text is " a b " and Blanks must give "a b"; for the letter row
        // "xaxbx" must come back unchanged.
        const QString text = character + inner + character;

        QCOMPARE(trimmed(QStringView(text), Trim::Blanks), blank ? inner : text);
        QCOMPARE(trimmed(QStringView(text), Trim::BlanksAndLineBreaks), blank || lineBreak ? inner : text);
        QCOMPARE(trimmed(text, Trim::Blanks), blank ? inner : text);
        QCOMPARE(trimmed(text, Trim::BlanksAndLineBreaks), blank || lineBreak ? inner : text);
        // Three of the character in a row must trim to empty exactly when either flag is set, so
        // trimming has to keep going past the first match.
        QCOMPARE(trimmed(character.repeated(3), Trim::BlanksAndLineBreaks).isEmpty(), blank || lineBreak);
    }

    // Code that trims a whole text with QString::trimmed() removes the very same characters.
    void blanksAndLineBreaksAreQtWhiteSpace()
    {
        // The counter is char32_t so the loop can reach 0xffff and then stop; a 16-bit counter
        // would wrap to zero. Surrogate code units are included and must also agree.
        for (char32_t u = 0; u <= 0xffff; ++u) {
            const QChar c{char16_t(u)};
            // Stops at the first code unit where QChar::isSpace and the two classifiers disagree,
            // and names it in U+hhhh form.
            if (c.isSpace() != (isBlank(c) || isLineBreak(c)))
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(u), 4, 16, QLatin1Char('0'))));
        }
    }

    void handedOverTextKeepsItsBuffer()
    {
        QString text = QStringLiteral(" \n") + QString(1000, QLatin1Char('x')) + QStringLiteral("\t ");
        // Makes the buffer unshared, so the rvalue overload is free to reuse it instead of
        // copying.
        text.detach();
        const QChar *const begin = text.constData();
        const QChar *const end = begin + text.size();
        text = trimmed(std::move(text), Trim::BlanksAndLineBreaks);
        QCOMPARE(text, QString(1000, QLatin1Char('x')));
        // The result must start inside the old allocation, possibly past the leading " \n", which
        // shows the buffer was reused.
        QVERIFY(text.constData() >= begin && text.constData() < end);
    }
};

QTEST_GUILESS_MAIN(TrimTest)
#include "tst_trim.moc"
