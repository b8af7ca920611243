// The composer's input: Return submits, Shift+Return adds a real line feed, the reported height
// follows the text within its bounds, pasted rich text arrives plain, the placeholder shows only
// while empty.

#include "pages/assistant/ChatInputField.h"
#include "ui/UiResources.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using olvane::pages::ChatInputField;

class ChatInputFieldTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChatInputField> m_field;
    int m_submits = 0;

private Q_SLOTS:
    void initTestCase() { olvane::ui::initResources(); }

    void init()
    {
        m_submits = 0;
        m_field = std::make_unique<ChatInputField>(44, 160);
        m_field->setOnSubmit([this] { ++m_submits; });
        m_field->setPlaceholder(QStringLiteral("Ask anything…"));
        m_field->resize(400, 44);
        m_field->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
    }

    void returnSubmitsAndShiftReturnBreaksTheLine()
    {
        QSignalSpy edited(m_field.get(), &ChatInputField::textEdited);
        QTest::keyClicks(m_field.get(), QStringLiteral("hello"));
        QTest::keyClick(m_field.get(), Qt::Key_Return);
        QCOMPARE(m_submits, 1);
        QCOMPARE(m_field->text(), QStringLiteral("hello"));
        QTest::keyClick(m_field.get(), Qt::Key_Enter);
        QCOMPARE(m_submits, 2);

        QTest::keyClick(m_field.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(m_field.get(), QStringLiteral("x"));
        QCOMPARE(m_submits, 2);
        QCOMPARE(edited.last().first().toString(), QStringLiteral("hello\nx"));
    }

    void reportedHeightGrowsWithinItsBounds()
    {
        QSignalSpy reported(m_field.get(), &ChatInputField::heightReported);
        m_field->setText(QString());
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported.last().first().toReal(), 44.0);
        // The write is queued, never made inside the measurement.
        m_field->setReportedHeight(44);
        m_field->setText(QStringLiteral("a\nb\nc\nd"));
        QCOMPARE(reported.size(), 1);
        QTRY_COMPARE(reported.size(), 2);
        const qreal fourLines = reported.last().first().toReal();
        QVERIFY(fourLines > 44 && fourLines < 160);
        QCOMPARE(fourLines, m_field->measuredHeight());

        m_field->setText(QString(40, QLatin1Char('\n')));
        QTRY_COMPARE(reported.size(), 3);
        QCOMPARE(reported.last().first().toReal(), 160.0);

        // Within half a point of the bound value nothing is written.
        m_field->setReportedHeight(160.4);
        m_field->setText(QString(41, QLatin1Char('\n')));
        QTest::qWait(20);
        QCOMPARE(reported.size(), 3);
    }

    void boundsApplyTheMaximumLast()
    {
        QCOMPARE(ChatInputField::bounded(10, 44, 160), 44.0);
        QCOMPARE(ChatInputField::bounded(500, 44, 160), 160.0);
        QCOMPARE(ChatInputField::bounded(50, 200, 100), 100.0);
    }

    void pastedRichTextArrivesPlain()
    {
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<b>bold</b> <i>text</i>"));
        data->setText(QStringLiteral("bold text"));
        QGuiApplication::clipboard()->setMimeData(data);
        m_field->paste();
        QCOMPARE(m_field->text(), QStringLiteral("bold text"));
        QVERIFY(!m_field->document()->toHtml().contains(QStringLiteral("font-weight:700")));
    }

    void placeholderOnlyWhileEmpty()
    {
        // No caret in the pictures.
        m_field->clearFocus();
        const auto placeholderPixels = [this] {
            // Ink in the placeholder's band of the first line.
            const QImage image = m_field->grab().toImage();
            int inked = 0;
            const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
            for (int y = 5; y < 20; ++y) {
                for (int x = 2; x < 120; ++x)
                    inked += image.pixelColor(x, y) != background;
            }
            return inked;
        };
        QVERIFY(placeholderPixels() > 20);
        m_field->setText(QStringLiteral(" "));
        QCOMPARE(placeholderPixels(), 0);

        // Typed text is drawn in the text colour, not faded like the placeholder.
        m_field->setText(QStringLiteral("MMMM"));
        const QImage typed = m_field->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < typed.height(); ++y) {
            for (int x = 0; x < 80; ++x)
                darkest = std::min(darkest, qGray(typed.pixel(x, y)));
        }
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
        m_field->setText(QString());
        m_field->setPlaceholder(QString());
        QCOMPARE(placeholderPixels(), 0);
    }
};

QTEST_MAIN(ChatInputFieldTest)
#include "tst_chatinputfield.moc"
