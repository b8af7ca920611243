#include "KitFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Control { toggle, check, slider, segmented, button };

QWidget *controlOf(const uitest::KitFixture &f, Control c)
{
    return f.keyboardControls().at(int(c));
}

// What a control's bound value reads as after the keys.
QString valueOf(const uitest::KitFixture &f, Control c)
{
    switch (c) {
    case Control::toggle:
        return f.toggleOn.get() ? u"on"_s : u"off"_s;
    case Control::check:
        return f.checkOn.get() ? u"on"_s : u"off"_s;
    case Control::slider:
        return QString::number(f.level.get());
    case Control::segmented:
        return f.period.get();
    case Control::button:
        return u"%1 clicks"_s.arg(f.buttonClicks);
    }
    return {};
}

void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The ring's line runs one pixel outside the control's edge, on the window.
QColor ringPixel(QWidget &window, QWidget *control)
{
    const QImage image = window.grab().toImage();
    const QPoint topLeft = control->mapTo(&window, QPoint(0, 0));
    return image.pixelColor(topLeft + QPoint(control->width() / 2, -FocusRing::gap - 1));
}

} // namespace

Q_DECLARE_METATYPE(Control)

class KeyboardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    // Tab walks the five controls in order (wrapping round from the last) and skips the icon button,
    // the stepper and the select, which have no keyboard handling.
    void tabReachesEachControlInOrder()
    {
        uitest::KitFixture fixture(false);
        QVERIFY(showActive(fixture));
        fixture.button->setFocus(Qt::OtherFocusReason);
        for (QWidget *expected : fixture.keyboardControls()) {
            pressKey(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        pressKey(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), fixture.segmented);
        for (QWidget *skipped : {static_cast<QWidget *>(fixture.iconButton), static_cast<QWidget *>(fixture.select)})
            QCOMPARE(skipped->focusPolicy(), Qt::NoFocus);
        for (QWidget *part : fixture.stepper->findChildren<QWidget *>())
            QCOMPARE(part->focusPolicy(), Qt::NoFocus);
    }

    void keysChangeValues_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<double>("sliderStart");
        QTest::addColumn<QString>("periodStart");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        const QString week = u"Week"_s;
        using Keys = QList<int>;
        QTest::newRow("toggle: Space flips") << Control::toggle << 1.0 << week << Keys{Qt::Key_Space} << u"on"_s;
        QTest::newRow("toggle: Space twice flips back") << Control::toggle << 1.0 << week << Keys{Qt::Key_Space, Qt::Key_Space} << u"off"_s;
        QTest::newRow("toggle: Return does nothing") << Control::toggle << 1.0 << week << Keys{Qt::Key_Return} << u"off"_s;
        QTest::newRow("check: Space flips") << Control::check << 1.0 << week << Keys{Qt::Key_Space} << u"on"_s;
        QTest::newRow("slider: Right adds a twentieth") << Control::slider << 1.0 << week << Keys{Qt::Key_Right} << u"1.1"_s;
        QTest::newRow("slider: Up adds a twentieth") << Control::slider << 1.0 << week << Keys{Qt::Key_Up} << u"1.1"_s;
        QTest::newRow("slider: Left takes a twentieth") << Control::slider << 1.0 << week << Keys{Qt::Key_Left} << u"0.9"_s;
        QTest::newRow("slider: Page Up adds a fifth") << Control::slider << 1.0 << week << Keys{Qt::Key_PageUp} << u"1.4"_s;
        QTest::newRow("slider: Page Down takes a fifth") << Control::slider << 1.0 << week << Keys{Qt::Key_PageDown} << u"0.6"_s;
        QTest::newRow("slider: Home") << Control::slider << 1.0 << week << Keys{Qt::Key_Home} << u"0"_s;
        QTest::newRow("slider: End") << Control::slider << 1.0 << week << Keys{Qt::Key_End} << u"2"_s;
        QTest::newRow("slider: stops at the upper bound") << Control::slider << 1.95 << week << Keys{Qt::Key_Right, Qt::Key_Right} << u"2"_s;
        QTest::newRow("slider: a value beyond the range comes back in") << Control::slider << 3.0 << week << Keys{Qt::Key_Left} << u"1.9"_s;
        QTest::newRow("segmented: Right") << Control::segmented << 1.0 << week << Keys{Qt::Key_Right} << u"Month"_s;
        QTest::newRow("segmented: Left") << Control::segmented << 1.0 << week << Keys{Qt::Key_Left} << u"Day"_s;
        QTest::newRow("segmented: stops at the last") << Control::segmented << 1.0 << week << Keys{Qt::Key_Right, Qt::Key_Right} << u"Month"_s;
        QTest::newRow("segmented: Home") << Control::segmented << 1.0 << week << Keys{Qt::Key_Home} << u"Day"_s;
        QTest::newRow("segmented: End") << Control::segmented << 1.0 << u"Day"_s << Keys{Qt::Key_End} << u"Month"_s;
        QTest::newRow("segmented: no selection, Right picks the first") << Control::segmented << 1.0 << u"Year"_s << Keys{Qt::Key_Right} << u"Day"_s;
        QTest::newRow("segmented: no selection, Left picks the last") << Control::segmented << 1.0 << u"Year"_s << Keys{Qt::Key_Left} << u"Month"_s;
        QTest::newRow("button: Space") << Control::button << 1.0 << week << Keys{Qt::Key_Space} << u"1 clicks"_s;
        QTest::newRow("button: Return") << Control::button << 1.0 << week << Keys{Qt::Key_Return} << u"1 clicks"_s;
        QTest::newRow("button: keypad Enter") << Control::button << 1.0 << week << Keys{Qt::Key_Enter} << u"1 clicks"_s;
    }
    void keysChangeValues()
    {
        QFETCH(Control, control);
        QFETCH(double, sliderStart);
        QFETCH(QString, periodStart);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        uitest::KitFixture fixture(false);
        fixture.level.set(sliderStart);
        fixture.period.set(periodStart);
        QVERIFY(showActive(fixture));
        // Reach the control the way a user does: Tab from the previous one (the last wraps to the first).
        const QList<QWidget *> order = fixture.keyboardControls();
        order.at((int(control) + order.size() - 1) % order.size())->setFocus(Qt::OtherFocusReason);
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controlOf(fixture, control));
        for (int key : keys)
            pressKey(key);
        QCOMPARE(valueOf(fixture, control), expected);
    }

    // A key held down repeats; the toggle flips once per press, not once per repeat.
    void heldSpaceFlipsOnce()
    {
        uitest::KitFixture fixture(false);
        QVERIFY(showActive(fixture));
        fixture.toggle->setFocus(Qt::TabFocusReason);
        QTest::sendKeyEvent(QTest::Press, fixture.toggle, Qt::Key_Space, ' ', Qt::NoModifier);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
            QCoreApplication::sendEvent(fixture.toggle, &repeat);
        }
        QTest::sendKeyEvent(QTest::Release, fixture.toggle, Qt::Key_Space, ' ', Qt::NoModifier);
        QVERIFY(fixture.toggleOn.get());
    }

    void focusRingShowsAroundTheFocusedControl_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *appearance = dark ? "dark" : "light";
            QTest::addRow("toggle %s", appearance) << Control::toggle << dark;
            QTest::addRow("check %s", appearance) << Control::check << dark;
            QTest::addRow("slider %s", appearance) << Control::slider << dark;
            QTest::addRow("segmented %s", appearance) << Control::segmented << dark;
            QTest::addRow("button %s", appearance) << Control::button << dark;
        }
    }
    void focusRingShowsAroundTheFocusedControl()
    {
        QFETCH(Control, control);
        QFETCH(bool, dark);
        uitest::KitFixture fixture(dark);
        QVERIFY(showActive(fixture));
        QWidget *target = controlOf(fixture, control);
        const QList<QWidget *> order = fixture.keyboardControls();
        order.at((int(control) + order.size() - 1) % order.size())->setFocus(Qt::OtherFocusReason);
        QCOMPARE(ringPixel(fixture, target), ZEL::bgPage.resolve(dark));

        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
        // Drawn outside the control, beyond the tight row that holds it, so nothing clips it.
        QCOMPARE(ringPixel(fixture, target), ZEL::focusRing.resolve(dark));
        QVERIFY(ZEL::focusRing.resolve(dark) != ZEL::bgPage.resolve(dark));

        pressKey(Qt::Key_Tab);
        QCOMPARE(ringPixel(fixture, target), ZEL::bgPage.resolve(dark));
    }

    // Focus given by a click is not marked; only keyboard focus is.
    void clickFocusShowsNoRing()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        auto *field = new QLineEdit(&window);
        column->addWidget(field);
        zelFocusRing(field);
        QVERIFY(showActive(window));
        window.setFocus();
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!window.findChild<QWidget *>(u"zelFocusRing"_s) || !window.findChild<QWidget *>(u"zelFocusRing"_s)->isVisible());
        field->clearFocus();
        field->setFocus(Qt::TabFocusReason);
        QWidget *ring = window.findChild<QWidget *>(u"zelFocusRing"_s);
        QVERIFY(ring && ring->isVisible());
    }

    // In a scroll area the ring lies on the viewport and moves with the content.
    void ringFollowsScrolling()
    {
        QScrollArea area;
        area.resize(240, 120);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->addSpacing(200);
        State<bool> on(false);
        auto *toggle = new ZELToggle(on.binding());
        column->addWidget(toggle);
        column->addSpacing(200);
        area.setWidget(content);
        QVERIFY(showActive(area));
        toggle->setFocus(Qt::TabFocusReason);
        auto *ring = area.viewport()->findChild<QWidget *>(u"zelFocusRing"_s);
        QVERIFY(ring);
        auto expected = [&] {
            const int o = FocusRing::outset;
            return QRect(toggle->mapTo(area.viewport(), QPoint(0, 0)), toggle->size()).adjusted(-o, -o, o, o);
        };
        QCOMPARE(ring->geometry(), expected());
        area.verticalScrollBar()->setValue(150);
        QCOMPARE(ring->geometry(), expected());
        QVERIFY(ring->isVisible());
        toggle->hide();
        QVERIFY(!ring->isVisible());
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
