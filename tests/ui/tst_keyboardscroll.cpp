/*
 * Checks when a box of scrolling text becomes a keyboard Tab stop. The box is either a
 * FittedScroll around a SpacedLabel or a ReadingText, placed between two buttons in an active
 * window. Each test builds a BoxWindow, waits for layout, and checks that the box is a stop
 * exactly when its vertical scroll bar has range. Where the box scrolls, the tests also check its
 * accessible name, a visible focus ring and the scrolling keys. The last test changes the text or
 * the room and checks that the stop comes and goes.
 */
#include "support/TestSupport.h"
#include "ui/FittedScroll.h"
#include "ui/ReadingText.h"
#include "ui/SpacedLabel.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Box { fitted, reading };

// A box of text between two buttons in an active window, so that Tab has somewhere to go.
struct BoxWindow {
    QWidget window;
    QPushButton *before;
    // Held as the common scroll-area base, so tests read the scroll bar, focus policy and
    // accessible name the same way for either kind.
    QAbstractScrollArea *box;
    // Set only for the fitted kind and stays null for reading text, so only fitted cases may
    // change its text through it.
    SpacedLabel *label = nullptr;
    QPushButton *after;

    // height: the fitted box's maximum, or the reading text's own view.
    BoxWindow(Box kind, const QString &text, int height, QSize windowSize = {520, 600})
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QPushButton(u"Before"_s, &window);
        layout->addWidget(before);
        if (kind == Box::fitted) {
            label = new SpacedLabel(text, systemFont(12), ZEL::inkMid, 3);
            auto *fitted = new FittedScroll(label, u"Preview"_s, &window);
            fitted->setMaximumHeight(height);
            box = fitted;
        } else {
            auto *reading = new ReadingText(u"Preview"_s, TextRole::body, ZEL::ink, &window);
            reading->setScrollHeight(height);
            reading->setText(text);
            box = reading;
        }
        layout->addWidget(box);
        after = new QPushButton(u"After"_s, &window);
        layout->addWidget(after);
        layout->addStretch(1);
        window.resize(windowSize);
        window.show();
        window.activateWindow();
        // QVERIFY works here because a constructor returns void; on failure it records the failure
        // and returns early.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Where Tab from the first button lands.
    QWidget *tabFromBefore()
    {
        // Focus goes to before first, so the Tab starts there whatever had focus, and the result
        // is where that one key press lands.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        return QApplication::focusWidget();
    }

    bool ringShown() const
    {
        const auto rings = window.findChildren<QWidget *>(u"zelFocusRing"_s);
        // Rings are found by object name anywhere under the window, since a ring may be parented
        // to a widget other than the box; any visible one counts.
        return std::any_of(rings.begin(), rings.end(), [](QWidget *ring) { return ring->isVisible(); });
    }
};

} // namespace

class KeyboardScrollTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    // Tab reaches a box exactly while it scrolls; then it is named, ringed, and the keys scroll it.
    void tabReachesWhatScrollsAndKeysScrollIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        // Text just past ReadingText::growLimit; the rows with heights 200 and 5000 show that it
        // scrolls only when its height is too small for it.
        const QString past = olvane::test::readingProse(ReadingText::growLimit + 1);
        QTest::newRow("preview taller than its limit") << int(Box::fitted) << olvane::test::readingProse(3000) << 120 << true;
        QTest::newRow("preview that fits") << int(Box::fitted) << u"Two lines.\nThat is all."_s << 120 << false;
        QTest::newRow("long reading text") << int(Box::reading) << past << 200 << true;
        QTest::newRow("long reading text with room for all") << int(Box::reading) << past << 5000 << false;
        QTest::newRow("reading text that grows") << int(Box::reading) << olvane::test::readingProse(3000) << 1000 << false;
    }
    void tabReachesWhatScrollsAndKeysScrollIt()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        // The window is at least 200 pixels taller than the box's height, for example 5200 for
        // 5000, so the window's own size does not decide whether the box scrolls.
        BoxWindow w(Box(kind), text, height, {1200, std::max(600, height + 200)});
        // A ReadingText may take time to settle its layout, so the scroll range is read only once
        // isSettled holds.
        if (auto *reading = qobject_cast<ReadingText *>(w.box))
            QTRY_VERIFY(reading->isSettled());
        QScrollBar *bar = w.box->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        QCOMPARE(w.tabFromBefore(), scrolls ? static_cast<QWidget *>(w.box) : w.after);
        if (!scrolls)
            return;
        QCOMPARE(w.box->accessibleName(), u"Preview"_s);
        QVERIFY(w.ringShown());
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(w.box, Qt::Key_Down);
        QCOMPARE(bar->value(), bar->singleStep());
        QTest::keyClick(w.box, Qt::Key_Up);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(w.box, Qt::Key_PageDown);
        // PageDown moves one pageStep, capped at the maximum when the whole range is shorter than
        // a page; PageUp from the end mirrors this and is floored at 0.
        QCOMPARE(bar->value(), std::min(bar->pageStep(), bar->maximum()));
        QTest::keyClick(w.box, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(w.box, Qt::Key_PageUp);
        QCOMPARE(bar->value(), std::max(0, bar->maximum() - bar->pageStep()));
        QTest::keyClick(w.box, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // Tab goes on from it.
        QTest::keyClick(w.box, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.after);
    }

    // The box becomes a Tab stop, and stops being one, as its content or its room changes.
    void followsContentAndSize()
    {
        BoxWindow w(Box::fitted, u"Short."_s, 120);
        QCOMPARE(w.tabFromBefore(), w.after);
        w.label->setText(olvane::test::readingProse(3000));
        // The new text is laid out later, so the test waits for the range to appear rather than
        // reading it at once.
        QTRY_VERIFY(w.box->verticalScrollBar()->maximum() > 0);
        QCOMPARE(w.tabFromBefore(), w.box);
        // Room for the whole text again.
        w.box->setMaximumHeight(QWIDGETSIZE_MAX);
        w.window.resize(520, 4000);
        QTRY_COMPARE(w.box->verticalScrollBar()->maximum(), 0);
        QCOMPARE(w.tabFromBefore(), w.after);

        // A reading text that scrolls, given a short text, grows and is passed by.
        BoxWindow r(Box::reading, olvane::test::readingProse(ReadingText::growLimit + 1), 200);
        QCOMPARE(r.tabFromBefore(), r.box);
        // Short text lets the reading box shrink until it no longer scrolls, so the test waits for
        // it to settle before tabbing.
        static_cast<ReadingText *>(r.box)->setText(u"Ship in March."_s);
        QTRY_VERIFY(static_cast<ReadingText *>(r.box)->isSettled());
        QCOMPARE(r.tabFromBefore(), r.after);
        // Taking a click as before.
        QCOMPARE(r.box->focusPolicy(), Qt::ClickFocus);
    }
};

// QTEST_MAIN creates the application object that these widget tests need.
QTEST_MAIN(KeyboardScrollTest)
#include "tst_keyboardscroll.moc"
