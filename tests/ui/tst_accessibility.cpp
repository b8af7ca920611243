/*
 * Checks what assistive technology sees for each kit control. A data table pairs a Build function,
 * which creates one control inside a throwaway window, with the expected role, name, value,
 * checked and expanded states, focusability and busy flag. describesEveryControl builds each row
 * and reads the control's QAccessibleInterface. The remaining tests use KitFixture's controls and
 * their State values. They check that a dialog's message becomes its description, that the
 * interface reports state live, and that its actions write back through the bindings.
 */
#include "KitFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <QCoro/QCoroTimer>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

namespace {

using Build = std::function<QWidget *(QWidget *parent)>;

// No-op callback for the panels below, whose buttons are never pressed in these tests.
void nothing() { }

QWidget *panelCloseButton(QWidget *parent)
{
    // The header is built only to reach its close button; the header is owned by parent and goes
    // with the test's window. Unlike a bare icon button, this close button is expected to be a Tab
    // stop.
    return (new ZELModalHeader(u"New memory"_s, std::nullopt, nothing, parent))->findChild<ZELIconButton *>();
}

QWidget *deleteConfirmation()
{
    // confirmPanel gets no parent here, so callers hand the result to adopted, which puts it under
    // the test's window.
    return confirmPanel(u"Delete memory?"_s, u"It cannot be undone."_s, u"Delete"_s, nothing, nothing);
}

// A panel made without a parent, put in the test's window.
QWidget *adopted(QWidget *panel, QWidget *parent)
{
    // Reparenting makes the window the owner, so the panel is deleted when the stack-allocated
    // window ends.
    panel->setParent(parent);
    return panel;
}

QWidget *conflictAlert(QWidget *parent)
{
    // Static so the binding handed to alertPanel outlives this function; true keeps the alert
    // shown.
    static State<bool> shown(true);
    return adopted(alertPanel(u"Error"_s, u"HTTP 409: conflict"_s, shown.binding()), parent);
}

// Optional Boolean states as -1 (not applicable), 0 or 1.
int tri(bool applicable, bool on)
{
    // Example: a toggle that is on reports checkable and checked, giving 1; a button is not
    // checkable, giving -1 whatever checked holds.
    return applicable ? int(on) : -1;
}

} // namespace

// addColumn and QFETCH need the std::function type registered with the meta-type system.
Q_DECLARE_METATYPE(Build)

class AccessibilityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    void describesEveryControl_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("expanded");
        QTest::addColumn<bool>("focusable");
        QTest::addColumn<bool>("busy");

        // Static because each Build lambda runs later, in describesEveryControl, and captures
        // nothing, so the bindings it makes must still point at live states. Rows share them: the
        // toggle and check box rows both read on, and both stepper rows read count.
        static State<bool> off(false), on(true);
        static State<double> level(0.25);
        static State<int> count(3);
        static State<QString> period(u"Week"_s), space(u"Session"_s), query(u"brain"_s);
        // Used as each option's label, so a segment or menu row is named by its own value.
        const auto identity = [](const QString &s) { return s; };

        QTest::newRow("button") << Build([](QWidget *p) { return new ZelButton(u"Save memory"_s, ZELPrimary{}, p); })
                                << int(QAccessible::Button) << u"Save memory"_s << QString() << -1 << -1 << true << false;
        QTest::newRow("symbol-only button named by its tooltip") << Build([](QWidget *p) {
            auto *b = new ZelButton(QString(), u"plus"_s, ZELGhost{}, p);
            b->setToolTip(u"New memory"_s);
            return b;
        }) << int(QAccessible::Button) << u"New memory"_s << QString() << -1 << -1 << true << false;
        QTest::newRow("async button while running") << Build([](QWidget *p) {
            // Clicking starts a coroutine that sleeps 1 ms; the state is read before the event
            // loop runs again, so the task is still pending and the button must report busy.
            auto *b = new AsyncButton([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(1)); },
                                      u"Sync now"_s, {}, ZELSecondary{}, p);
            b->click();
            return b;
        }) << int(QAccessible::Button) << u"Sync now"_s << QString() << -1 << -1 << true << true;
        QTest::newRow("icon button named by its tooltip") << Build([](QWidget *p) {
            // A standalone icon button is named by its tooltip but is expected not to take
            // keyboard focus.
            return new ZELIconButton(u"xmark"_s, 24, 10, u"Close"_s, [] {}, p);
        }) << int(QAccessible::Button) << u"Close"_s << QString() << -1 << -1 << false << false;
        QTest::newRow("a panel's close button, a Tab stop")
            << Build(panelCloseButton) << int(QAccessible::Button) << u"Close"_s << QString() << -1 << -1 << true << false;
        QTest::newRow("confirmation") << Build([](QWidget *p) { return adopted(deleteConfirmation(), p); }) << int(QAccessible::Dialog)
                                      << u"Delete memory?"_s << QString() << -1 << -1 << false << false;
        QTest::newRow("alert") << Build(conflictAlert) << int(QAccessible::AlertMessage) << u"Error"_s << QString() << -1 << -1 << false
                               << false;
        QTest::newRow("icon button named by the page") << Build([](QWidget *p) {
            auto *b = new ZELIconButton(u"trash"_s, 24, 10, std::nullopt, [] {}, p);
            b->setAccessibleName(u"Delete"_s);
            return b;
        }) << int(QAccessible::Button) << u"Delete"_s << QString() << -1 << -1 << false << false;
        QTest::newRow("toggle named by its label, on") << Build([](QWidget *p) {
            return new ZELToggle(on.binding(), u"Launch at login"_s, systemFont(13), p);
        }) << int(QAccessible::CheckBox) << u"Launch at login"_s << QString() << 1 << -1 << true << false;
        QTest::newRow("toggle without label, named by its tooltip, off") << Build([](QWidget *p) {
            auto *t = new ZELToggle(off.binding(), std::nullopt, systemFont(13), p);
            t->setToolTip(u"Evergreen"_s);
            return t;
        }) << int(QAccessible::CheckBox) << u"Evergreen"_s << QString() << 0 << -1 << true << false;
        QTest::newRow("check box") << Build([](QWidget *p) {
            auto *c = new ZELCheck(on.binding(), p);
            c->setAccessibleName(u"Pin"_s);
            return c;
        }) << int(QAccessible::CheckBox) << u"Pin"_s << QString() << 1 << -1 << true << false;
        QTest::newRow("slider") << Build([](QWidget *p) {
            // The value column expects the bound 0.25 as text, inside the range 0 to 1.
            auto *s = new ZELSlider(level.binding(), {0, 1}, 160, p);
            s->setAccessibleName(u"Temperature"_s);
            return s;
        }) << int(QAccessible::Slider) << u"Temperature"_s << u"0.25"_s << -1 << -1 << true << false;
        QTest::newRow("stepper") << Build([](QWidget *p) { return new ZELStepper(count.binding(), {0, 10}, 1, p); })
                                 << int(QAccessible::SpinBox) << QString() << u"3"_s << -1 << -1 << false << false;
        QTest::newRow("stepper's minus button") << Build([](QWidget *p) {
            // The first ZELIconButton child is the minus button, expected to be named Decrease.
            return (new ZELStepper(count.binding(), {0, 10}, 1, p))->findChildren<ZELIconButton *>().first();
        }) << int(QAccessible::Button) << u"Decrease"_s << QString() << -1 << -1 << false << false;
        QTest::newRow("segmented control") << Build([identity](QWidget *p) {
            return new ZELSegmented<QString>({u"Day"_s, u"Week"_s}, period.binding(), identity, p);
        }) << int(QAccessible::Grouping) << QString() << u"Week"_s << -1 << -1 << true << false;
        QTest::newRow("segment, selected") << Build([identity](QWidget *p) {
            auto *s = new ZELSegmented<QString>({u"Day"_s, u"Week"_s}, period.binding(), identity, p);
            // Child 1 is the Week segment, which matches period's value, so it reports checked.
            return s->findChildren<ZelClickable *>().at(1);
        }) << int(QAccessible::RadioButton) << u"Week"_s << QString() << 1 << -1 << false << false;
        QTest::newRow("segment, not selected") << Build([identity](QWidget *p) {
            auto *s = new ZELSegmented<QString>({u"Day"_s, u"Week"_s}, period.binding(), identity, p);
            return s->findChildren<ZelClickable *>().at(0);
        }) << int(QAccessible::RadioButton) << u"Day"_s << QString() << 0 << -1 << false << false;
        QTest::newRow("select, closed") << Build([identity](QWidget *p) {
            auto *s = new ZELSelect<QString>({u"User"_s, u"Session"_s}, space.binding(), identity, 140.0, p);
            s->setToolTip(u"Memory space"_s);
            return s;
        }) << int(QAccessible::ComboBox) << u"Memory space"_s << u"Session"_s << -1 << 0 << false << false;
        QTest::newRow("select, open") << Build([identity](QWidget *p) {
            auto *s = new ZELSelect<QString>({u"User"_s, u"Session"_s}, space.binding(), identity, 140.0, p);
            // With no tooltip the open select has an empty name; opening it turns expanded from 0
            // to 1.
            s->setOpen(true);
            return s;
        }) << int(QAccessible::ComboBox) << QString() << u"Session"_s << -1 << 1 << false << false;
        QTest::newRow("select's chosen row") << Build([identity](QWidget *p) {
            auto *s = new ZELSelect<QString>({u"User"_s, u"Session"_s}, space.binding(), identity, 140.0, p);
            s->setOpen(true);
            // The open menu's second row is Session, the bound value, so it reports checked.
            return s->menu()->findChildren<ZelClickable *>().at(1);
        }) << int(QAccessible::MenuItem) << u"Session"_s << QString() << 1 << -1 << false << false;
        QTest::newRow("search field") << Build([](QWidget *p) {
            return (new ZELSearchField(query.binding(), u"Search pages"_s, std::nullopt, p))->field();
        }) << int(QAccessible::EditableText) << u"Search pages"_s << u"brain"_s << -1 << -1 << true << false;
        QTest::newRow("search field's clear button") << Build([](QWidget *p) {
            return (new ZELSearchField(query.binding(), u"Search pages"_s, std::nullopt, p))->clearButton();
        }) << int(QAccessible::Button) << u"Clear"_s << QString() << -1 << -1 << false << false;
        QTest::newRow("field named by its placeholder set after wrapping") << Build([](QWidget *p) {
            auto *edit = new QLineEdit(u"Weekly notes"_s, p);
            // The placeholder is set after zelField wraps the edit, so the expected name shows
            // that later placeholder changes are picked up.
            zelField(edit);
            edit->setPlaceholderText(u"Memory title"_s);
            p->show();
            return edit;
        }) << int(QAccessible::EditableText) << u"Memory title"_s << u"Weekly notes"_s << -1 << -1 << true << false;
        QTest::newRow("field the page named") << Build([](QWidget *p) {
            auto *edit = new QLineEdit(p);
            edit->setPlaceholderText(u"tag1, tag2"_s);
            // The accessible name is set before wrapping and is expected to win over the
            // placeholder.
            edit->setAccessibleName(u"Tags"_s);
            zelField(edit);
            return edit;
        }) << int(QAccessible::EditableText) << u"Tags"_s << QString() << -1 << -1 << true << false;
        QTest::newRow("error state") << Build([](QWidget *p) {
            return new ErrorStateView(u"Can't reach the Olvane server."_s, [] {}, p);
        }) << int(QAccessible::AlertMessage) << u"Can't reach the Olvane server."_s << QString() << -1 << -1 << false << false;
        // The spinner has no text of its own, yet is expected to be named Loading and flagged
        // busy.
        QTest::newRow("loading spinner") << Build([](QWidget *p) { return new ZelSpinner(16, p); })
                                         << int(QAccessible::ProgressBar) << u"Loading"_s << QString() << -1 << -1 << false << true;
    }
    void describesEveryControl()
    {
        QFETCH(Build, build);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, checked);
        QFETCH(int, expanded);
        QFETCH(bool, focusable);
        QFETCH(bool, busy);
        // The stack window owns whatever a Build creates, so each row's controls go when this
        // function returns.
        QWidget window;
        QWidget *control = build(&window);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), value);
        const QAccessible::State s = iface->state();
        // checked and expanded go through tri so rows for controls without those states can expect
        // -1.
        QCOMPARE(tri(s.checkable, s.checked), checked);
        QCOMPARE(tri(s.expandable, s.expanded), expanded);
        QCOMPARE(bool(s.focusable), focusable);
        QCOMPARE(bool(s.busy), busy);
    }

    // A dialog's message describes it, so a screen reader reads it after the title.
    void dialogsAreDescribedByTheirMessage()
    {
        QWidget window;
        QWidget *panel = adopted(deleteConfirmation(), &window);
        // The confirmation's second argument, its message, is expected as the description; its
        // title is the name the table checks.
        QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Description), u"It cannot be undone."_s);
    }

    // The interface reads the control's state live: keys, clicks and the page's own writes show at once.
    void stateFollowsTheControl()
    {
        uitest::KitFixture fixture(false);
        auto ifaceOf = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w); };
        // The toggle starts off because KitFixture binds it to toggleOn, which it creates false.
        QVERIFY(!ifaceOf(fixture.toggle)->state().checked);
        // A write to the state itself, not through the control, must show in the very next state
        // read.
        fixture.toggleOn.set(true);
        QVERIFY(ifaceOf(fixture.toggle)->state().checked);

        QAccessibleValueInterface *slider = ifaceOf(fixture.slider)->valueInterface();
        QVERIFY(slider);
        // KitFixture builds the slider over {0, 2}, bound to level at 1.0.
        QCOMPARE(slider->minimumValue().toDouble(), 0.0);
        QCOMPARE(slider->maximumValue().toDouble(), 2.0);
        QCOMPARE(slider->currentValue().toDouble(), 1.0);
        slider->setCurrentValue(5.0); // clamped like a drag past the end
        QCOMPARE(fixture.level.get(), 2.0);

        QAccessibleValueInterface *stepper = ifaceOf(fixture.stepper)->valueInterface();
        QCOMPARE(stepper->minimumStepSize().toInt(), 1);
        // Below the stepper's range {0, 10}, so it is expected to land on 0, as the slider landed
        // on 2.
        stepper->setCurrentValue(-4);
        QCOMPARE(fixture.count.get(), 0);

        fixture.period.set(u"Month"_s);
        QCOMPARE(ifaceOf(fixture.segmented)->text(QAccessible::Value), u"Month"_s);
        fixture.select->setOpen(true);
        QVERIFY(ifaceOf(fixture.select)->state().expanded);
        fixture.select->setOpen(false);
        // Closing must report collapsed, not merely lose expanded.
        QVERIFY(ifaceOf(fixture.select)->state().collapsed);
    }

    // A screen reader can run each control's action: press, toggle, step; not on a disabled control.
    void actions()
    {
        uitest::KitFixture fixture(false);
        auto action = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->actionInterface(); };
        QVERIFY(action(fixture.toggle)->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // toggleOn starts false, so one toggle action turns it on.
        action(fixture.toggle)->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(fixture.toggleOn.get());
        action(fixture.check)->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(fixture.checkOn.get());
        action(fixture.button)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.buttonClicks, 1);
        action(fixture.slider)->doAction(QAccessibleActionInterface::increaseAction());
        // One increase action is expected to move level from 1.0 to 1.1.
        QCOMPARE(fixture.level.get(), 1.1);
        const QList<ZELIconButton *> stepperButtons = fixture.stepper->findChildren<ZELIconButton *>();
        // Child 1 is the plus button, so count goes from 3 to 4.
        action(stepperButtons.at(1))->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.count.get(), 4);
        action(fixture.select)->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(fixture.select->isOpen());
        fixture.select->setOpen(false);

        fixture.toggle->setEnabled(false);
        // toggleOn is already true from the first action; a toggle on the disabled control must
        // leave it true.
        action(fixture.toggle)->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(fixture.toggleOn.get());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
