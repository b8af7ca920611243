#include "UiTestUtil.h"
#include "model/GraphemeText.h"
#include "support/TestSupport.h"
#include "ui/ReadingText.h"
#include "ui/Spacing.h"
#include "ui/UiResources.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

// A page's scroll area holding a column with the text between two labels, as pages use it.
struct ScrolledPage {
    QScrollArea area;
    ReadingText *text;

    explicit ScrolledPage(const QString &shown)
    {
        auto *content = new QWidget;
        auto *layout = column(content, Spacing::s, Spacing::all(Spacing::l));
        layout->addWidget(new QWidget(content));
        text = new ReadingText(u"Body"_s, TextRole::body, ZEL::inkSoft, content);
        text->setText(shown);
        layout->addWidget(text);
        layout->addStretch(1);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        area.resize(420, 300);
    }
};

// Whether the text's last line lies inside what the view shows.
bool showsItsEnd(ReadingText *text)
{
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    const QRect caret = text->cursorRect(end);
    return caret.bottom() <= text->viewport()->height() && caret.top() >= 0;
}

} // namespace

class ReadingTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }
    void cleanup() { Appearance::instance().setOverride(std::nullopt); }

    // Nothing is cut; a text up to the limit grows to its height inside the page's scroll area, a
    // longer one takes the area's height and scrolls itself, and both reach their last line.
    void wholeTextGrowsOrScrolls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one line") << u"Ship in March."_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("paragraphs past the label limit") << olvane::test::readingProse(5000) << false;
        QTest::newRow("at the grow limit") << olvane::test::readingProse(ReadingText::growLimit) << false;
        QTest::newRow("one past the limit") << olvane::test::readingProse(ReadingText::growLimit + 1) << true;
        QTest::newRow("50,000 characters") << olvane::test::readingProse(50000) << true;
        QTest::newRow("one paragraph of 50,000 characters") << QString(u"Deploys need two approvals. "_s).repeated(1786) << true;
    }
    void wholeTextGrowsOrScrolls()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        ScrolledPage page(text);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        ReadingText *reading = page.text;
        QTRY_COMPARE(reading->text(), text);
        QCOMPARE(reading->scrollsItself(), scrolls);
        // A text that scrolls itself is a Tab stop, so the keyboard can scroll it.
        QCOMPARE(bool(reading->focusPolicy() & Qt::TabFocus), scrolls);
        if (scrolls) {
            QCOMPARE(reading->height(), page.area.viewport()->height());
            QVERIFY(reading->verticalScrollBar()->maximum() > 0);
            QVERIFY(!showsItsEnd(reading));
            // Read to the end from the keyboard.
            reading->setFocus(Qt::TabFocusReason);
            QTest::keyClick(reading, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTRY_VERIFY(reading->isSettled());
            QTRY_COMPARE(reading->height(), reading->heightForWidth(reading->width()));
            QCOMPARE(reading->verticalScrollBar()->maximum(), 0);
        }
        QVERIFY(showsItsEnd(reading));
    }

    // A grown text follows the width: narrower is taller, and still shows every line.
    void grownHeightFollowsWidth()
    {
        ScrolledPage page(olvane::test::readingProse(3000));
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        const int wide = page.text->height();
        page.area.resize(260, 300);
        QTRY_VERIFY(page.text->height() > wide);
        QCOMPARE(page.text->height(), page.text->heightForWidth(page.text->width()));
        QCOMPARE(page.text->verticalScrollBar()->maximum(), 0);
        QVERIFY(showsItsEnd(page.text));
    }

    // Read, selected and copied from the keyboard, never changed by it.
    void selectableNeverEditable()
    {
        const QString text = u"First line\nsecond <i>line</i>"_s;
        ScrolledPage page(text);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QCOMPARE(page.text->focusPolicy(), Qt::ClickFocus);
        page.text->setFocus();
        QTest::keyClicks(page.text, u"typed"_s);
        QTest::keyClick(page.text, Qt::Key_Backspace);
        QTest::keyClick(page.text, Qt::Key_Delete);
        QCOMPARE(page.text->text(), text);
        QTest::keyClick(page.text, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(page.text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QVERIFY(page.text->isReadOnly());
        QCOMPARE(page.text->accessibleName(), u"Body"_s);
    }

    // A long text shows a paragraph longer than a piece in pieces, for Qt lays out a paragraph
    // at once; what is shown and what is copied is still the text as it was.
    void longParagraphsInPieces_data()
    {
        QTest::addColumn<QString>("text");
        const QString words = u"Deploys need two approvals \U0001F44D\U0001F3FD and a green build. "_s.repeated(1200);
        QTest::newRow("between words") << words;
        QTest::newRow("no space to break at") << QString(u"\u00E9"_s).repeated(30000);
        QTest::newRow("a combining accent at every step") << u"e\u0301"_s.repeated(15000);
        QTest::newRow("with line breaks, CR LF read as one") << u"Short paragraph.\r\n"_s + words + u"\n\nEnd."_s;
    }
    void longParagraphsInPieces()
    {
        QFETCH(QString, text);
        ReadingText reading(u"Body"_s, TextRole::body, ZEL::inkSoft);
        reading.setText(text);
        QString expected = text;
        expected.replace(u"\r\n"_s, u"\n"_s);
        QCOMPARE(reading.text(), expected);
        QVERIFY(reading.document()->blockCount() > text.size() / ReadingText::pieceLength);
        for (QTextBlock block = reading.document()->begin(); block.isValid(); block = block.next()) {
            QVERIFY(block.text().size() <= ReadingText::pieceLength);
            // A piece never starts inside a character.
            QVERIFY(block.text().isEmpty() || (!block.text().front().isLowSurrogate() && !block.text().front().isMark()));
        }
        reading.selectAll();
        reading.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // Across the first seam: a piece's end and the next piece's start copy as one run of text.
        const QTextBlock first = reading.document()->firstBlock();
        const bool realBreak = text.startsWith(u"Short"_s);
        QTextCursor across(reading.document());
        across.setPosition(first.next().position() - 5);
        across.setPosition(first.next().position() + 5, QTextCursor::KeepAnchor);
        reading.setTextCursor(across);
        reading.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.mid(first.length() - 1 - 4, realBreak ? 10 : 9));
    }

    // A megabyte shows its beginning at once and takes the rest in over the next passes of the
    // loop; a text set meanwhile replaces it, with nothing of the first left over.
    void megabyteFillsInOverPasses_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("kept") << QString();
        QTest::newRow("another megabyte") << u"Another text.\n"_s.repeated(80000);
        QTest::newRow("one line") << u"Ship in March."_s;
    }
    void megabyteFillsInOverPasses()
    {
        QFETCH(QString, then);
        const QString megabyte = olvane::test::readingProse(1 << 20);
        ScrolledPage page(megabyte);
        QVERIFY(page.text->text().startsWith(megabyte.left(ReadingText::pieceLength)));
        if (!then.isNull())
            page.text->setText(then);
        page.area.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.text->isSettled(), 20000);
        const QString expected = then.isNull() ? megabyte : then;
        QCOMPARE(page.text->text().size(), expected.size());
        QCOMPARE(page.text->text(), expected);
        page.text->selectAll();
        page.text->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    // The token colour follows the appearance.
    void colourFollowsAppearance()
    {
        ReadingText text(u"Body"_s, TextRole::body, ZEL::inkSoft);
        for (const bool dark : {false, true}) {
            Appearance::instance().setOverride(dark);
            QCOMPARE(text.palette().color(QPalette::Text), ZEL::inkSoft.resolve(dark));
        }
    }

    // A short text that fits its width keeps to it; a longer one wraps at the room it has, and
    // one that scrolls itself takes all of it too.
    void fitsItsWidth()
    {
        QWidget pane;
        auto *layout = column(&pane, 0);
        auto *line = row(nullptr, 0);
        auto *text = new ReadingText(u"Correction"_s, TextRole::body, ZEL::ink, &pane);
        text->setFitsWidth(true);
        text->setText(u"Short."_s);
        line->addWidget(text);
        line->addStretch(1);
        layout->addLayout(line);
        layout->addStretch(1);
        pane.resize(400, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY2(text->width() < 100, qPrintable(QString::number(text->width())));
        QVERIFY(text->width() >= text->fontMetrics().horizontalAdvance(u"Short."_s));
        const int oneLine = text->height();

        text->setText(olvane::test::readingProse(600));
        QTRY_COMPARE(text->width(), 400);
        QTRY_VERIFY(text->height() > oneLine);
        QVERIFY(showsItsEnd(text));

        text->setText(u"Short."_s);
        QTRY_VERIFY(text->width() < 100);
        text->setText(olvane::test::readingProse(ReadingText::growLimit + 1));
        QVERIFY(text->scrollsItself());
        QTRY_COMPARE(text->width(), 400);
    }
};

QTEST_MAIN(ReadingTextTest)
#include "tst_readingtext.moc"
