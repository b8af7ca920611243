/*
 * Unit and widget tests for the kit's controls. Pure functions (buttonLook, buttonMetrics,
 * sliderValueAt, sliderKnobX and the stepper's static step helpers) are checked against tables.
 * Widgets are built offscreen, driven through uitest's click and hover helpers, and inspected by
 * size, bound State value or rendered pixels. The last tests check that hover fills and glass add
 * no pointer sensor, and how CursorRegistry's entries follow sensors as their widgets are shown,
 * hidden and deleted.
 */
#include "UiTestUtil.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/Pointer.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QtTest>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;

class ControlsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    void buttonLooks_data()
    {
        QTest::addColumn<ButtonStyle>("style");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<ZelToken>("label");
        QTest::addColumn<std::optional<ZelToken>>("fill");
        QTest::addColumn<double>("fillOpacity");
        QTest::addColumn<std::optional<ZelToken>>("border");
        const std::optional<ZelToken> none;
        const ButtonStyle primary = ZELPrimary{}, secondary = ZELSecondary{}, danger = ZELDanger{};
        // The okGreen tint is the ghost's label at rest and when disabled; hover replaces it with
        // ink.
        const ButtonStyle ghost = ZELGhost{ZELControlSize::regular, ZEL::okGreen};
        // Primary fill precedence: disabled, pressed, hovered, rest.
        QTest::newRow("primary disabled hovered pressed") << primary << false << true << true << ZEL::onInk << std::optional(ZEL::ink) << 0.3 << none;
        // Pressed wins over hovered: 0.75, not 0.85.
        QTest::newRow("primary pressed while hovered") << primary << true << true << true << ZEL::onInk << std::optional(ZEL::ink) << 0.75 << none;
        QTest::newRow("primary hovered") << primary << true << false << true << ZEL::onInk << std::optional(ZEL::ink) << 0.85 << none;
        QTest::newRow("primary rest") << primary << true << false << false << ZEL::onInk << std::optional(ZEL::ink) << 1.0 << none;
        QTest::newRow("secondary rest has no fill") << secondary << true << false << false << ZEL::inkSoft << none << 1.0 << std::optional(ZEL::hairline);
        QTest::newRow("secondary hovered") << secondary << true << false << true << ZEL::inkSoft << std::optional(ZEL::bgPill) << 1.0 << std::optional(ZEL::hairlineStrong);
        // Pressed without hover keeps the plain hairline; only hover strengthens the border.
        QTest::newRow("secondary pressed") << secondary << true << true << false << ZEL::inkSoft << std::optional(ZEL::bgPill) << 1.0 << std::optional(ZEL::hairline);
        QTest::newRow("secondary disabled") << secondary << false << false << false << ZEL::inkGhost << none << 1.0 << std::optional(ZEL::hairline);
        QTest::newRow("ghost rest shows tint") << ghost << true << false << false << ZEL::okGreen << none << 1.0 << none;
        QTest::newRow("ghost hovered is ink") << ghost << true << false << true << ZEL::ink << std::optional(ZEL::bgPill) << 1.0 << none;
        // Disabled ghost and danger buttons are expected to keep their enabled look, unlike
        // primary and secondary.
        QTest::newRow("ghost disabled looks enabled") << ghost << false << false << false << ZEL::okGreen << none << 1.0 << none;
        QTest::newRow("danger hovered") << danger << true << false << true << ZEL::errorRed << std::optional(ZEL::errorRed) << 0.1 << none;
        QTest::newRow("danger disabled looks enabled") << danger << false << false << false << ZEL::errorRed << none << 1.0 << none;
    }
    void buttonLooks()
    {
        QFETCH(ButtonStyle, style);
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(ZelToken, label);
        QFETCH(std::optional<ZelToken>, fill);
        QFETCH(double, fillOpacity);
        QFETCH(std::optional<ZelToken>, border);
        const ButtonLook look = buttonLook(style, {enabled, pressed, hovered});
        QCOMPARE(look.label, label);
        QCOMPARE(look.fill, fill);
        // Without a fill there is no opacity to compare, so those rows carry 1.0 as filler.
        if (fill)
            QCOMPARE(look.fillOpacity, fillOpacity);
        QCOMPARE(look.border, border);
    }

    void buttonMetricsBySize_data()
    {
        QTest::addColumn<ButtonStyle>("style");
        QTest::addColumn<double>("font");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("v");
        QTest::newRow("primary small") << ButtonStyle(ZELPrimary{ZELControlSize::small}) << 11.0 << 10.0 << 4.0;
        QTest::newRow("secondary large") << ButtonStyle(ZELSecondary{ZELControlSize::large}) << 13.5 << 22.0 << 10.0;
        QTest::newRow("ghost regular") << ButtonStyle(ZELGhost{}) << 12.5 << 11.0 << 5.0;
        QTest::newRow("danger large") << ButtonStyle(ZELDanger{ZELControlSize::large}) << 13.5 << 19.0 << 9.0;
    }
    void buttonMetricsBySize()
    {
        QFETCH(ButtonStyle, style);
        QFETCH(double, font);
        QFETCH(double, h);
        QFETCH(double, v);
        const ButtonMetrics m = buttonMetrics(style);
        QCOMPARE(m.fontSize, font);
        QCOMPARE(m.horizontalInset, h);
        QCOMPARE(m.verticalInset, v);
    }

    // The pixels follow the look: a pressed, hovered primary fills at 0.75, a disabled one at 0.3.
    void primaryButtonPaintsItsFill()
    {
        QWidget window;
        uitest::setAppearance(&window, false);
        auto *button = new ZelButton(u"Save"_s, ZELPrimary{}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto alphaAtCorner = [&] { return qAlpha(uitest::render(button).pixel(1, 1)); };
        QCOMPARE(alphaAtCorner(), 255);
        button->setDown(true);
        // 0.75 × 255 = 191.25; the tolerance of 1 absorbs rounding.
        QVERIFY(qAbs(alphaAtCorner() - 191) <= 1);
        button->setDown(false);
        button->setEnabled(false);
        // 0.3 × 255 = 76.5, which may round to 76 or 77.
        QVERIFY(qAbs(alphaAtCorner() - 77) <= 1);
    }

    void toggleSizeAndClicks()
    {
        State<bool> on(false);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *bare = new ZELToggle(on.binding());
        auto *labelled = new ZELToggle(on.binding(), u"Launch at login"_s);
        row->addWidget(bare);
        row->addWidget(labelled);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bare->size(), QSize(34, 18));
        // Off, the knob sits 3 in from the left; on, it moves to 34 − 3 − 12 = 19.
        QCOMPARE(bare->knobRect(), QRectF(3, 3, 12, 12));

        // Clicking the label flips it like the track does, and both toggles follow the owner's value.
        uitest::click(labelled, QPoint(2, labelled->height() / 2));
        QVERIFY(on.get());
        // QTRY keeps checking while the knob animates to its new place.
        QTRY_COMPARE(bare->knobRect(), QRectF(19, 3, 12, 12));
        // bare shares the binding, so clicking it turns the value back off.
        uitest::click(bare);
        QVERIFY(!on.get());

        // On: no border, hovered or not; the track edge shows the ink fill.
        on.set(true);
        QTRY_COMPARE(bare->knobRect().left(), 19.0);
        uitest::hover(bare, true);
        // (0, 9) is the track's left edge at half its 18-pixel height.
        QCOMPARE(QColor(uitest::render(bare).pixel(0, 9)).name(), u"#121212"_s);
    }

    void iconButton()
    {
        int runs = 0;
        ZELIconButton bare(u"xmark"_s, 24, 10, std::nullopt, [&] { ++runs; });
        ZELIconButton helped(u"xmark"_s, 24, 10, u"Close"_s, [] {});
        QCOMPARE(bare.size(), QSize(24, 24));
        QVERIFY(bare.toolTip().isEmpty());
        QCOMPARE(helped.toolTip(), u"Close"_s);
        // A click at the corner (1, 1) still runs the action, so the whole 24 × 24 square
        // responds.
        uitest::click(&bare, QPoint(1, 1));
        QCOMPARE(runs, 1);
    }

    void checkBox()
    {
        State<bool> on(false);
        ZELCheck check(on.binding());
        QCOMPARE(check.size(), QSize(14, 14));
        uitest::click(&check);
        QVERIFY(on.get());
        uitest::click(&check);
        QVERIFY(!on.get());
    }

    void sliderMapping_data()
    {
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("expected");
        QTest::newRow("leading edge") << 0.0 << 10.0;
        // 10 + 50 / 100 × (20 − 10) = 15.
        QTest::newRow("middle") << 50.0 << 15.0;
        QTest::newRow("trailing edge gives upper") << 100.0 << 20.0;
        QTest::newRow("beyond trailing clamps") << 180.0 << 20.0;
        QTest::newRow("beyond leading clamps") << -30.0 << 10.0;
        // NaN reads as the lower bound instead of passing through.
        QTest::newRow("not a number reads as leading") << qQNaN() << 10.0;
    }
    void sliderMapping()
    {
        QFETCH(double, px);
        QFETCH(double, expected);
        QCOMPARE(sliderValueAt(px, 100, {10, 20}), expected);
    }

    void sliderDrawingAndPress()
    {
        QCOMPARE(sliderKnobX(10, 100, {10, 20}), 0.0);
        // The upper end maps to 90, not the full width 100; 30 lies a whole range further, at 2 ×
        // 90 = 180.
        QCOMPARE(sliderKnobX(20, 100, {10, 20}), 90.0);
        QCOMPARE(sliderKnobX(30, 100, {10, 20}), 180.0); // outside the range: beyond the track
        // A zero-width range {7, 7} puts the knob at the leading edge.
        QCOMPARE(sliderKnobX(5, 100, {7, 7}), 0.0);

        // The start value 30 lies outside {10, 20}; a press replaces it outright.
        State<double> value(30);
        ZELSlider slider(value.binding(), {10, 20}, 100);
        QCOMPARE(slider.size(), QSize(100, 16));
        // x = 25 of 100 gives 10 + 0.25 × 10 = 12.5.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(25, 8));
        QCOMPARE(value.get(), 12.5);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(25, 8));
    }

    void stepperClamps_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("minus");
        QTest::addColumn<int>("plus");
        QTest::newRow("at lower bound") << 0 << 1 << 0 << 1;
        // 3 − 5 = −2 is raised to 0; 3 + 5 = 8 stays.
        QTest::newRow("3 above lower with step 5") << 3 << 5 << 0 << 8;
        QTest::newRow("at upper bound") << 10 << 1 << 9 << 10;
        // Together these rows give the rule: a step toward the range may end outside it (14 → 13,
        // −5 → −3), while a step away snaps to the nearer bound (14 → 10, −5 → 0).
        QTest::newRow("above upper: minus never raises") << 14 << 1 << 13 << 10;
        QTest::newRow("below lower: plus never lowers") << -5 << 2 << 0 << -3;
    }
    void stepperClamps()
    {
        QFETCH(int, value);
        QFETCH(int, step);
        QFETCH(int, minus);
        QFETCH(int, plus);
        QCOMPARE(ZELStepper::decremented(value, {0, 10}, step), minus);
        QCOMPARE(ZELStepper::incremented(value, {0, 10}, step), plus);
    }

    void stepperButtonsWrite()
    {
        State<int> value(5);
        ZELStepper stepper(value.binding(), {0, 10}, 5);
        const auto buttons = stepper.findChildren<ZELIconButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->systemName(), u"minus"_s);
        // 5 + 5 = 10; a second press stays at the upper bound, and minus goes back to 5.
        uitest::click(buttons[1]);
        QCOMPARE(value.get(), 10);
        uitest::click(buttons[1]);
        QCOMPARE(value.get(), 10);
        uitest::click(buttons[0]);
        QCOMPARE(value.get(), 5);
    }

    void segmentedSelection()
    {
        State<QString> selection(u"week"_s);
        ZELSegmented<QString> segmented({u"day"_s, u"week"_s, u"month"_s}, selection.binding(),
                                        [](const QString &s) { return s.toUpper(); });
        // Labels come from the label function, here upper-casing.
        QCOMPARE(segmented.labelAt(2), u"MONTH"_s);
        QVERIFY(segmented.isSelected(1));
        segmented.adjustSize();
        // The direct children are the segment cells in option order, so index 2 is month.
        const auto cells = segmented.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        uitest::click(cells[2]);
        QCOMPARE(selection.get(), u"month"_s);
        // The spy is made after the first click, so it counts only the repeated click.
        QSignalSpy writes(selection.notifier(), &Notifier::changed);
        uitest::click(cells[2]);
        QCOMPARE(writes.count(), 1); // clicking the selected segment writes the same value again

        // A value that is not among the options leaves every segment unselected.
        selection.set(u"year"_s);
        for (int i = 0; i < segmented.optionCount(); ++i)
            QVERIFY(!segmented.isSelected(i));
    }

    void hoverFillAndGlass()
    {
        QWidget window;
        uitest::setAppearance(&window, false);
        auto *row = new QWidget(&window);
        row->setGeometry(0, 0, 30, 30);
        const int before = CursorRegistry::shared().entryCount();
        zelHoverFill(row, ZEL::bgChip, false);
        auto *card = new QWidget(&window);
        card->setGeometry(40, 0, 30, 30);
        zelGlass(card, 12, ZEL::bgSurface);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(CursorRegistry::shared().entryCount(), before); // no cursor asked: no sensor
        // Before hover the row paints nothing: alpha 0 at its middle.
        QCOMPARE(qAlpha(uitest::render(row).pixel(15, 15)), 0);
        uitest::hover(row, true);
        // QTRY keeps checking until the fill reaches the light bgChip color.
        QTRY_COMPARE(QColor(uitest::render(row).pixel(15, 15)), ZEL::bgChip.resolve(false));

        // Square corners whatever the radius, nothing added to the size, a hairline on the edge.
        QCOMPARE(card->size(), QSize(30, 30));
        const QImage glass = uitest::render(card);
        QCOMPARE(QColor(glass.pixel(15, 15)), ZEL::bgSurface.resolve(false));
        // Edge pixels darker than the middle show the hairline in the light appearance.
        QVERIFY(qGray(glass.pixel(0, 15)) < qGray(glass.pixel(15, 15)));
        QVERIFY(qGray(glass.pixel(29, 0)) < qGray(glass.pixel(15, 15)));
        // The dark appearance takes the dark values of both tokens: a lighter hairline on the dark fill.
        uitest::setAppearance(&window, true);
        const QImage darkGlass = uitest::render(card);
        QCOMPARE(QColor(darkGlass.pixel(15, 15)), ZEL::bgSurface.resolve(true));
        QVERIFY(qGray(darkGlass.pixel(0, 15)) > qGray(darkGlass.pixel(15, 15)));
    }

    // The search field's hint badge is set in the proportional system font, 9 pt, like the text round it.
    void searchHintBadgeFont()
    {
        State<QString> text;
        ZELSearchField field(text.binding(), u"Search memories"_s, u"Ctrl K"_s);
        const QFont font = field.hintBadge()->font();
        QCOMPARE(font.family(), systemFont(9).family());
        QCOMPARE(font.pointSizeF(), systemFont(9).pointSizeF());
        QVERIFY(!QFontInfo(font).fixedPitch());
        // Proves the fixed-pitch variant really differs on this platform, so the check above rules
        // something out.
        QVERIFY(QFontInfo(systemFont(9, QFont::Normal, true)).fixedPitch()); // the font it must not be
    }

    void pointerSensors()
    {
        const int before = CursorRegistry::shared().entryCount();
        QWidget window;
        window.resize(200, 100);
        auto *a = new QWidget(&window);
        a->setGeometry(10, 10, 40, 20);
        auto *b = new QWidget(&window);
        b->setGeometry(100, 10, 40, 20);
        // The returned sensor is kept for the hide, show and delete steps below.
        auto *sensorA = zelPointer(a);
        zelPointer(b);
        QCOMPARE(a->cursor().shape(), Qt::PointingHandCursor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // After the window is shown, each of the two sensors has one entry.
        QCOMPARE(CursorRegistry::shared().entryCount(), before + 2);
        // (20, 15) lies inside a's rect (10 to 50 by 10 to 30); (70, 15) lies between a and b.
        QVERIFY(CursorRegistry::shared().covers(&window, QPoint(20, 15)));
        QVERIFY(!CursorRegistry::shared().covers(&window, QPoint(70, 15)));

        // Leaving and entering the window again keeps one entry.
        a->hide();
        // Hiding a drops its entry; showing it again adds one back.
        QCOMPARE(CursorRegistry::shared().entryCount(), before + 1);
        a->show();
        QCOMPARE(CursorRegistry::shared().entryCount(), before + 2);
        QVERIFY(sensorA->isRegistered());

        // A destroyed sensor that never left leaves an empty entry that readers skip.
        delete sensorA;
        // The deleted sensor's entry still counts, but sensorRects skips it, leaving only b's
        // rect.
        QCOMPARE(CursorRegistry::shared().entryCount(), before + 2);
        QCOMPARE(CursorRegistry::shared().sensorRects(&window).size(), 1);

        // Clicks pass through the sensor to the control.
        int clicks = 0;
        auto *button = new ZelButton(u"Go"_s, ZELGhost{}, &window);
        button->move(10, 50);
        button->show();
        connect(button, &QAbstractButton::clicked, this, [&] { ++clicks; });
        // childAt returning the button means nothing sits over its centre to take the click.
        QCOMPARE(window.childAt(button->geometry().center()), button);
        uitest::click(button);
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
