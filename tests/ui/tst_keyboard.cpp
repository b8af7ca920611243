#include "KitFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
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

// A window like the dashboard's: a page with controls of its own, a shortcut (Ctrl+Return) and a
// mnemonic (Alt+A), with the hosts laid over it. "Edit" opens a sheet: its header's close button, a
// field and "Delete", which asks for confirmation in a dialog on top.
struct PanelWindow {
    QWidget window;
    QWidget *root;
    ZelButton *edit;
    QPushButton *other;
    QPushButton *archive;
    State<bool> sheet{false};
    State<bool> confirm{false};
    int shortcutHits = 0;
    int archiveClicks = 0;
    QPointer<ZELIconButton> close;
    QPointer<QLineEdit> field;
    QPointer<ZelButton> remove;

    PanelWindow()
    {
        window.resize(800, 600);
        root = new QWidget(&window);
        root->setGeometry(window.rect());
        auto *column = new QVBoxLayout(root);
        edit = new ZelButton(u"Edit"_s, ZELPrimary{}, root);
        other = new QPushButton(u"Other"_s, root);
        archive = new QPushButton(u"&Archive"_s, root);
        for (QWidget *control : {static_cast<QWidget *>(edit), static_cast<QWidget *>(other), static_cast<QWidget *>(archive)})
            column->addWidget(control);
        QObject::connect(edit, &QAbstractButton::clicked, [this] { sheet.set(true); });
        QObject::connect(archive, &QAbstractButton::clicked, [this] { ++archiveClicks; });
        QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), root), &QShortcut::activated, [this] { ++shortcutHits; });
        installOverlayAndModalHosts(root);
        zelModal(root, sheet.binding(), 420, [this] {
            auto *panel = new QWidget;
            auto *box = new QVBoxLayout(panel);
            auto *header = new ZELModalHeader(
                u"Edit memory"_s, std::nullopt, [this] { sheet.set(false); }, panel);
            close = header->findChild<ZELIconButton *>();
            field = new QLineEdit(panel);
            remove = new ZelButton(u"Delete"_s, ZELSecondary{}, panel);
            QObject::connect(remove, &QAbstractButton::clicked, [this] { confirm.set(true); });
            for (QWidget *part : {static_cast<QWidget *>(header), static_cast<QWidget *>(field), static_cast<QWidget *>(remove)})
                box->addWidget(part);
            return panel;
        });
        zelConfirm(root, u"Delete memory?"_s, confirm.binding(), u"It cannot be undone."_s, u"Delete"_s, [] {});
    }
    ~PanelWindow() { ZELModalCenter::shared().setItems({}); }

    ZelButton *dialogButton(const QString &text) const
    {
        for (auto *dialog : window.findChildren<DialogPanel *>()) {
            for (auto *button : dialog->findChildren<ZelButton *>())
                if (button->text() == text && button->isVisible())
                    return button;
        }
        return nullptr;
    }
};

// A panel that puts the keyboard on its last button as it appears, as a guide with "Done" does.
class DonePanel : public QWidget
{
public:
    QPushButton *done;
    DonePanel()
    {
        auto *box = new QVBoxLayout(this);
        box->addWidget(new QPushButton(u"Back"_s, this));
        done = new QPushButton(u"Done"_s, this);
        box->addWidget(done);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        done->setFocus(Qt::OtherFocusReason);
    }
};

QWidget *focused()
{
    return QApplication::focusWidget();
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

    // An open panel holds the keyboard: it starts on the panel's first control, Tab and Shift+Tab
    // go round the panel's controls only, and focus put on the page comes back into the panel.
    void panelHoldsTheKeyboard()
    {
        PanelWindow w;
        QVERIFY(showActive(w.window));
        w.edit->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        QVERIFY(w.sheet.get());
        QCOMPARE(focused(), w.close.data());
        for (QWidget *expected : {static_cast<QWidget *>(w.field), static_cast<QWidget *>(w.remove), static_cast<QWidget *>(w.close),
                                  static_cast<QWidget *>(w.field)}) {
            pressKey(Qt::Key_Tab);
            QCOMPARE(focused(), expected);
        }
        pressKey(Qt::Key_Backtab);
        QCOMPARE(focused(), w.close.data());
        pressKey(Qt::Key_Backtab);
        QCOMPARE(focused(), w.remove.data());
        w.other->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), w.remove.data());
    }

    // The ring of the control the panel gives the keyboard lies on the panel, so it fades in and
    // grows with it rather than standing at full strength over a panel still transparent.
    void panelCarriesItsFocusRing()
    {
        PanelWindow w;
        QVERIFY(showActive(w.window));
        w.edit->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        QCOMPARE(focused(), w.close.data());
        QWidget *frame = w.window.findChild<ZELModalHost *>()->panelFor(ZELModalCenter::shared().items().first().id);
        QWidget *ring = nullptr;
        for (QWidget *candidate : w.window.findChildren<QWidget *>(u"zelFocusRing"_s))
            if (candidate->isVisible())
                ring = candidate;
        QVERIFY(ring);
        QCOMPARE(ring->parentWidget(), frame);
        const QPoint closeAt = w.close->mapTo(frame, QPoint(0, 0));
        QCOMPARE(ring->geometry(), QRect(closeAt, w.close->size()).adjusted(-3, -3, 3, 3));
    }

    // A panel that puts the keyboard somewhere itself as it appears keeps it there.
    void panelsOwnFocusIsKept()
    {
        PanelWindow w;
        State<bool> shown(false);
        QPointer<DonePanel> panel;
        zelModal(w.root, shown.binding(), 380, [&] { return panel = new DonePanel; });
        QVERIFY(showActive(w.window));
        shown.set(true);
        QCOMPARE(focused(), panel->done);
    }

    // While a panel is open the page's shortcut and mnemonic do nothing; once it closes they work.
    void pageKeysWaitUnderAPanel()
    {
        PanelWindow w;
        QVERIFY(showActive(w.window));

        w.sheet.set(true);
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(w.shortcutHits, 0);
        // A mnemonic presses its button at once and clicks it a moment later.
        QVERIFY(!w.archive->isDown());
        QVERIFY(w.sheet.get());
        w.sheet.set(false);
        QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(w.shortcutHits, 1);
        QVERIFY(w.archive->isDown());
        QTRY_COMPARE(w.archiveClicks, 1);
    }

    // The close button is pressed from the keyboard, and the keyboard goes back to what opened the panel.
    void closeButtonLeavesThePanel_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void closeButtonLeavesThePanel()
    {
        QFETCH(int, key);
        PanelWindow w;
        QVERIFY(showActive(w.window));
        w.edit->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        QCOMPARE(focused(), w.close.data());
        pressKey(key);
        QVERIFY(!w.sheet.get());
        QCOMPARE(focused(), w.edit);
    }

    // Stacked panels: the dialog on top holds the keyboard (Escape leaves it open) and gives it back
    // to the sheet's button that opened it; the sheet then gives it back to the page.
    void stackedPanelsHandTheKeyboardDown()
    {
        PanelWindow w;
        QVERIFY(showActive(w.window));
        w.edit->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        w.remove->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        QVERIFY(w.confirm.get());
        ZelButton *cancel = w.dialogButton(u"Cancel"_s);
        ZelButton *confirmButton = w.dialogButton(u"Delete"_s);
        QVERIFY(cancel && confirmButton);
        QCOMPARE(focused(), cancel);
        pressKey(Qt::Key_Tab);
        QCOMPARE(focused(), confirmButton);
        pressKey(Qt::Key_Tab);
        QCOMPARE(focused(), cancel);
        pressKey(Qt::Key_Escape);
        QVERIFY(w.confirm.get());
        w.field->setFocus(Qt::OtherFocusReason); // the sheet is under the dialog's backdrop now
        QCOMPARE(focused(), cancel);

        pressKey(Qt::Key_Return);
        QVERIFY(!w.confirm.get());
        QVERIFY(w.sheet.get());
        QCOMPARE(focused(), w.remove.data());
        pressKey(Qt::Key_Tab);
        QCOMPARE(focused(), w.close.data());
        pressKey(Qt::Key_Space);
        QVERIFY(!w.sheet.get());
        QCOMPARE(focused(), w.edit);
    }

    // When the control that had the keyboard is gone or hidden as the panel closes, the keyboard
    // goes to the first control around where it was.
    void keyboardReturnsToASensiblePlace_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("hidden") << false;
        QTest::newRow("deleted") << true;
    }
    void keyboardReturnsToASensiblePlace()
    {
        QFETCH(bool, deleted);
        PanelWindow w;
        QVERIFY(showActive(w.window));
        w.other->setFocus(Qt::TabFocusReason);
        w.sheet.set(true);
        if (deleted)
            delete w.other;
        else
            w.other->hide();
        w.sheet.set(false);
        QCOMPARE(focused(), w.edit);
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
