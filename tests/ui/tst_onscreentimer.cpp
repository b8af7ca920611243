#include "support/PaintLog.h"
#include "support/TimerWakeUps.h"
#include "ui/AsyncButton.h"
#include "ui/Blink.h"
#include "ui/BusyButton.h"
#include "ui/Card.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/Swatch.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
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

    // Frames fall where the eased opacity has moved by an even step, for every duration the app
    // uses: each on the curve at its time, none more than 0.05 from the one before, both ends shown
    // exactly at the ends of each swing, and as many frames in every swing.
    void blinkFramesAreEvenSteps_data()
    {
        QTest::addColumn<double>("duration");
        QTest::newRow("red and amber dots") << 0.8;
        QTest::newRow("thinking dot") << 1.0;
        QTest::newRow("green dot") << 1.6;
    }
    void blinkFramesAreEvenSteps()
    {
        QFETCH(double, duration);
        QCOMPARE(Blink::frameSeconds(0, duration), 0.0);
        QCOMPARE(Blink::frameOpacity(0), 1.0);
        QList<int> framesInSwing(4);
        for (qint64 frame = 1; Blink::frameSeconds(frame, duration) <= 4 * duration + 1e-9; ++frame) {
            const double seconds = Blink::frameSeconds(frame, duration);
            const qreal opacity = Blink::frameOpacity(frame);
            const qreal step = std::abs(opacity - Blink::frameOpacity(frame - 1));
            QCOMPARE_GT(seconds, Blink::frameSeconds(frame - 1, duration));
            QCOMPARE_LT(std::abs(Blink::opacityAt(seconds, duration) - opacity), 1e-9);
            QCOMPARE_GT(step, 0.04);
            QCOMPARE_LE(step, Blink::largestStep + 1e-12);
            const int swing = int(std::ceil(seconds / duration - 1e-9)) - 1;
            ++framesInSwing[swing];
            // The last frame of a swing is its end, on time and exact.
            if (std::abs(seconds / duration - std::round(seconds / duration)) < 1e-9)
                QCOMPARE(opacity, swing % 2 == 0 ? Blink::faintOpacity : 1.0);
        }
        QCOMPARE(framesInSwing, QList<int>(4, 13));
    }

    // A dot on screen paints those frames: their opacities alone, both ends exactly, and most of
    // the steps between, however a loaded machine delays some.
    void blinkPaintsEvenSteps()
    {
        QWidget window;
        window.resize(120, 60);
        auto *dot = new Swatch(7, ZEL::errorRed, Swatch::Shape::circle, &window);
        dot->move(20, 26);
        dot->setBlinking(0.8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<qreal> painted; // the opacities the dot painted with
        const PaintLog log(&window, [&](QWidget *widget) {
            if (widget == dot)
                painted.append(dot->opacity());
        });
        QTest::qWait(1700); // two swings
        QSet<int> steps;    // steps from full
        for (const qreal opacity : std::as_const(painted)) {
            const double fromFull = (1.0 - opacity) / Blink::largestStep;
            QVERIFY2(std::abs(fromFull - std::round(fromFull)) < 1e-9, qPrintable(QString::number(opacity, 'g', 17)));
            steps.insert(int(std::round(fromFull)));
        }
        QVERIFY(painted.contains(1.0));
        QVERIFY(painted.contains(Blink::faintOpacity));
        QVERIFY2(steps.size() >= 11, qPrintable(QString::number(steps.size())));
    }

    // A red dot's frame repaints the dot alone, over a copy of the card under it: neither the card
    // nor the window paints, nor the overlay and modal hosts laid over a dashboard's content, and
    // what shows is what the card and the dot paint between them (the card round the circle, the
    // dot's colour fading in the middle). When the card's fill changes the dot's corners follow.
    void blinkRepaintsOnlyTheDot()
    {
        QWidget window;
        window.resize(160, 80);
        auto *card = new Card(&window);
        card->setFill(ZEL::errorRed, 0.06);
        card->setGeometry(10, 10, 140, 60);
        auto *dot = new Swatch(7, ZEL::errorRed, Swatch::Shape::circle, card);
        dot->move(20, 26);
        dot->setBlinking(0.8);
        installOverlayAndModalHosts(&window); // above the card, as over a dashboard's pages
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(400); // the first paint of the whole window and the first frame, which copies the card

        QList<qreal> painted; // the opacities the dot painted with
        {
            const PaintLog log(&window, [&](QWidget *widget) {
                if (widget == dot)
                    painted.append(dot->opacity());
            });
            QTest::qWait(1700); // two swings
            QCOMPARE(log.paintsOf(card), 0);
            QCOMPARE(log.paintsOf(&window), 0);
            QVERIFY(log.paintedBesides(dot).isEmpty());
        }
        // Thirteen a swing, less what a loaded test machine delays.
        QVERIFY2(painted.size() >= 13, qPrintable(QString::number(painted.size())));
        const qsizetype between = std::count_if(painted.cbegin(), painted.cend(), [](qreal o) { return o > 0.45 && o < 0.9; });
        QVERIFY2(between >= 6, qPrintable(QString::number(between)));

        const QRect place(dot->mapTo(&window, QPoint()), dot->size());
        const auto onScreen = [&window] { return window.screen()->grabWindow(window.winId()).toImage(); };
        const auto cornersShowTheCard = [&](const QImage &screen) {
            const QRgb card = screen.pixel(place.topLeft() + QPoint(-3, 0));
            return screen.pixel(place.topLeft()) == card && screen.pixel(place.bottomRight()) == card
                && screen.pixel(place.topRight()) == card && screen.pixel(place.bottomLeft()) == card;
        };
        QImage screen = onScreen();
        QVERIFY(cornersShowTheCard(screen));
        // The middle is the card's red tint under the dot's red at the opacity of the last frame.
        const QColor middle = screen.pixelColor(place.center());
        QCOMPARE_LT(middle.green(), screen.pixelColor(place.topLeft()).green());
        QCOMPARE_GT(middle.red(), middle.green() + 40);

        card->setFill(ZEL::okGreenBg, 0.4);
        QTRY_VERIFY_WITH_TIMEOUT(cornersShowTheCard(screen = onScreen()), 1000);
        QCOMPARE_NE(screen.pixel(place.topLeft()), onScreen().pixel(QPoint(2, 2))); // the card, not the window
        // And once taken again, the copy serves the frames that follow.
        QTest::qWait(600);
        const PaintLog later(&window);
        QTest::qWait(800);
        QCOMPARE_GE(later.paintsOf(dot), 2);
        QVERIFY(later.paintedBesides(dot).isEmpty());
        QVERIFY(cornersShowTheCard(onScreen()));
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
            dot->setBlinking(0.4); // a frame at least every 0.11 s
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

    // Scrolled out of its viewport a ticking piece wakes nothing, and ticks again when scrolled
    // back or when the window grows to show it; partly in view it goes on.
    void quietScrolledOut_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("blinking dot") << Make([](QWidget *p) {
            auto *dot = new Swatch(7, ZEL::errorRed, Swatch::Shape::circle, p);
            dot->setBlinking(0.4);
            return dot;
        });
        QTest::newRow("spinner") << Make([](QWidget *p) { return new ZelSpinner(16, p); });
    }
    void quietScrolledOut()
    {
        QFETCH(Make, make);
        constexpr int span = 400;
        QScrollArea area;
        area.resize(200, 100);
        auto *content = new QWidget;
        content->resize(180, 1000);
        QWidget *ticking = make(content);
        ticking->move(20, 200);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        olvane::test::TimerWakeUps wakeUps(ticking);
        QStringList steps;
        const auto step = [&](const QString &name, const std::function<void()> &change) {
            change();
            QTest::qWait(span); // a tick may find it gone before it stops
            steps.append(name + (wakeUps.during(span) > 0 ? u": woke"_s : u": quiet"_s));
        };
        QScrollBar *bar = area.verticalScrollBar();
        step(u"below the viewport"_s, [] {});
        step(u"scrolled into view"_s, [&] { bar->setValue(150); });
        step(u"partly above"_s, [&] { bar->setValue(200 + ticking->height() / 2); });
        step(u"scrolled out above"_s, [&] { bar->setValue(600); });
        step(u"scrolled back"_s, [&] { bar->setValue(150); });
        step(u"scrolled out below"_s, [&] { bar->setValue(0); });
        step(u"window grown"_s, [&] { area.resize(200, 400); });
        QCOMPARE(steps,
                 QStringList({u"below the viewport: quiet"_s, u"scrolled into view: woke"_s, u"partly above: woke"_s,
                              u"scrolled out above: quiet"_s, u"scrolled back: woke"_s, u"scrolled out below: quiet"_s,
                              u"window grown: woke"_s}));
    }
};

QTEST_MAIN(OnScreenTimerTest)
#include "tst_onscreentimer.moc"
