#include "support/PaintLog.h"
#include "support/TimerWakeUps.h"
#include "ui/AsyncButton.h"
#include "ui/Blink.h"
#include "ui/BusyButton.h"
#include "ui/Card.h"
#include "ui/LoadState.h"
#include "ui/Swatch.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QVBoxLayout>
#include <QtTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>

using namespace olvane::ui;
using namespace Qt::Literals::StringLiterals;
using olvane::test::PaintLog;

namespace {

using Make = std::function<QWidget *(QWidget *parent)>;

// Holds a running action until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void opened();
};

} // namespace

Q_DECLARE_METATYPE(Make)

// What moves in the kit moves only on screen: the blink's fade and the spinners' turn.
class OnScreenTimerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initResources(); }

    // One swing per duration from full to 0.35, easing in and out, then back.
    void blinkCurve_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("opacity");
        // The kit's ease-in-out is cubic: a quarter of the way through a swing it has gone 1/16.
        const double quarter = 1.0 - 0.65 / 16;
        QTest::newRow("green, start") << 1.6 << 0.0 << 1.0;
        QTest::newRow("green, half a swing") << 1.6 << 0.8 << 0.675;
        QTest::newRow("green, faint end") << 1.6 << 1.6 << 0.35;
        QTest::newRow("green, back") << 1.6 << 3.2 << 1.0;
        QTest::newRow("red, a quarter") << 0.8 << 0.2 << quarter;
        QTest::newRow("red, faint end") << 0.8 << 0.8 << 0.35;
        QTest::newRow("red, a quarter back") << 0.8 << 1.4 << quarter;
        QTest::newRow("red, second cycle") << 0.8 << 2.0 << 0.675;
    }
    void blinkCurve()
    {
        QFETCH(double, duration);
        QFETCH(double, seconds);
        QFETCH(double, opacity);
        QCOMPARE_LT(qAbs(Blink::opacityAt(seconds, duration) - opacity), 1e-6);
    }

    // A red dot fades through the values between its ends, not from one end to the other, and
    // what it repaints is its own rectangle of the card under it.
    void blinkFadesInItsRectangle()
    {
        QWidget window;
        window.resize(160, 80);
        auto *card = new Card(&window);
        card->setFill(ZEL::errorRed, 0.06);
        card->setGeometry(10, 10, 140, 60);
        auto *dot = new Swatch(7, ZEL::errorRed, Swatch::Shape::circle, card);
        dot->move(20, 26);
        dot->setBlinking(0.8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100); // the first paint of the whole window

        QList<qreal> painted; // the opacities the dot painted with
        const PaintLog log(&window, [&](QWidget *widget) {
            if (widget == dot)
                painted.append(dot->opacity());
        });
        QTest::qWait(1700); // two swings
        QVERIFY2(painted.size() >= Blink::framesPerSwing, qPrintable(QString::number(painted.size())));
        const qsizetype between = std::count_if(painted.cbegin(), painted.cend(), [](qreal o) { return o > 0.45 && o < 0.9; });
        QVERIFY2(between >= 2, qPrintable(QString::number(between)));
        QCOMPARE_LT(*std::min_element(painted.cbegin(), painted.cend()), 0.45);
        // The card and the window show through the dot's corners, and nowhere else.
        const QRegion others = log.paintedBesides(dot);
        QVERIFY(!others.isEmpty());
        QVERIFY(others.subtracted(dot->geometry().translated(card->pos())).isEmpty());
    }

    // Every ticking piece of the kit wakes the application only while it is on screen.
    void quietOffScreen_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("spinner") << Make([](QWidget *p) { return new ZelSpinner(16, p); });
        QTest::newRow("busy button") << Make([](QWidget *p) {
            auto *button = new BusyButton(u"Sync now"_s, u"arrow.clockwise"_s, ZELSecondary{}, ZEL::inkMid, 12, p);
            button->setBusy(true);
            return button;
        });
        QTest::newRow("running async button") << Make([](QWidget *p) {
            auto *gate = new Gate(p);
            QPointer<Gate> guard(gate);
            auto *button = new AsyncButton(
                [guard]() -> QCoro::Task<void> {
                    if (guard)
                        co_await qCoro(guard.get(), &Gate::opened);
                },
                u"Sync now"_s, u"arrow.clockwise"_s, ZELSecondary{}, p);
            button->click();
            return button;
        });
        QTest::newRow("blinking dot") << Make([](QWidget *p) {
            auto *dot = new Swatch(7, ZEL::errorRed, Swatch::Shape::circle, p);
            dot->setBlinking(0.4); // a frame every 0.2 s
            return dot;
        });
    }
    void quietOffScreen()
    {
        QFETCH(Make, make);
        constexpr int span = 300;
        QWidget window;
        window.resize(200, 80);
        QWidget *ticking = make(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(ticking);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(olvane::test::wakeUpsOnAndOffScreen(ticking, span), olvane::test::onScreenOnly);

        if (Gate *gate = window.findChild<Gate *>()) {
            Q_EMIT gate->opened();
            QTRY_VERIFY(!static_cast<AsyncButton *>(ticking)->isLoading());
        }
    }
};

QTEST_MAIN(OnScreenTimerTest)
#include "tst_onscreentimer.moc"
