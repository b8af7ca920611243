/*
 * Checks the onboarding widget as a user sees it: which step widget is shown, the footer buttons
 * and rail segments for each step, the connect step's status line and primary button, the
 * assistant rows, and the ready recap. Buttons are located by object name; press clicks the
 * visible match and then settles events so the next step is on screen. It uses the same WizardRig
 * as the state tests, so health answers, detected clients and the retry and move-on pauses are all
 * under the test's control. The last two tests scan card pixels for text insets and save light and
 * dark screenshots.
 */
#include "pages/onboarding/OnboardingFixture.h"
#include "pages/onboarding/OnboardingSteps.h"
#include "pages/onboarding/OnboardingView.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"
#include "ui/BusyButton.h"
#include "ui/ElidedLabel.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractButton>
#include <QtTest>

using namespace olvane;
using namespace olvane::pagetest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::OnboardingState;

namespace {

// Returns the first descendant with that name, visible or hidden, or null if there is none.
QAbstractButton *button(const QWidget *root, const QString &name)
{
    return root->findChild<QAbstractButton *>(name);
}

// Presses a visible button of the current step or the footer.
void press(pages::OnboardingView &view, const QString &name)
{
    // Several steps may hold buttons with the same name, so the last visible match is the one
    // clicked.
    QAbstractButton *found = nullptr;
    for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>(name)) {
        if (candidate->isVisible())
            found = candidate;
    }
    // A missing button fails here, and the name in the message shows which one it was.
    QVERIFY2(found, qPrintable(name));
    found->click();
    // Lets the click's step change and layout happen before the caller checks anything.
    settle();
}

} // namespace

class OnboardingViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        useTemporaryPreferences();
        // The step widgets need the UI resources loaded before any view is built.
        ui::initResources();
    }
    void init() { forgetConnection(); }
    // Resets the light or dark override that the pixel and screenshot tests set.
    void cleanup() { ui::Appearance::instance().setOverride(std::nullopt); }

    void footerAndRailFollowTheStep()
    {
        WizardRig r;
        r.serveHealth(test::HttpResponse::json("{}", 503));
        pages::OnboardingView view(r.rig.env(), [&] { ++r.finishes; }, r.setup());
        view.resize(900, 640);
        view.show();
        struct Expected {
            OnboardingState::Step step;
            QStringList footer;
            // Rail segments lit: 1 on welcome, 3 on connect, 4 on assistants and 5 on ready.
            int lit;
        };
        const auto check = [&](const Expected &expected) {
            QCOMPARE(view.state()->step(), expected.step);
            QCOMPARE(view.footerButtons(), expected.footer);
            QCOMPARE(view.rail()->litSegments(), expected.lit);
        };
        check({OnboardingState::welcome, {}, 1});
        QVERIFY(qobject_cast<pages::WelcomeStep *>(view.currentStep()));
        press(view, u"getStarted"_s);
        // With the check failing, the connect footer offers "Skip for now", which becomes
        // "Continue" on assistants.
        check({OnboardingState::connect, {u"Back"_s, u"Skip for now"_s}, 3});
        QVERIFY(qobject_cast<pages::ConnectStep *>(view.currentStep()));
        press(view, u"footerBack"_s);
        check({OnboardingState::welcome, {}, 1});
        press(view, u"getStarted"_s);
        press(view, u"footerNext"_s);
        check({OnboardingState::assistants, {u"Back"_s, u"Continue"_s}, 4});
        press(view, u"footerNext"_s);
        check({OnboardingState::ready, {u"Back"_s}, 5});
        QVERIFY(qobject_cast<pages::ReadyStep *>(view.currentStep()));

        // "Enter Olvane" hands over each time it is pressed and changes nothing itself.
        press(view, u"finishOnboarding"_s);
        press(view, u"finishOnboarding"_s);
        QCOMPARE(r.finishes, 2);
        check({OnboardingState::ready, {u"Back"_s}, 5});
    }

    void connectStepShowsTheCheck()
    {
        engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, u"tok"_s);
        WizardRig r;
        r.serveHealth(test::HttpResponse::json("{}", 503));
        pages::OnboardingView view(r.rig.env(), [] {}, r.setup());
        view.resize(900, 640);
        view.show();
        press(view, u"getStarted"_s);
        auto *step = qobject_cast<pages::ConnectStep *>(view.currentStep());
        QVERIFY(step);
        QCOMPARE(step->statusText(), u"Starting your local engine…"_s);
        QAbstractButton *primary = button(step, u"connectPrimary"_s);
        // While the check runs, the primary button reads "Retry" but stays disabled.
        QCOMPARE(primary->text(), u"Retry"_s);
        QVERIFY(!primary->isEnabled());
        QVERIFY(button(&view, u"footerNext"_s)->isEnabled()); // never held back by the check

        // Each round waits for the single pause timer and fires it with 700 ms, running the full
        // series to failure.
        for (int attempt = 1; attempt <= OnboardingState::maxAttempts; ++attempt) {
            QTRY_COMPARE(r.clock.pendingCount(), 1);
            r.clock.advance(700ms);
        }
        QCOMPARE(step->statusText(), OnboardingState::engineNotStartedText);
        QVERIFY(primary->isEnabled());

        // The engine answers now: Retry connects and the wizard moves on by itself.
        r.serveHealth(test::HttpResponse::json(healthBody));
        // Retry starts a new series against the healthy route; the button then reads "Continue"
        // and stays disabled until the wizard moves on.
        primary->click();
        QTRY_VERIFY(view.state()->connected());
        QCOMPARE(primary->text(), u"Continue"_s);
        QVERIFY(!primary->isEnabled());
        // The 450 ms move-on pause takes the view to assistants without a press.
        r.clock.advance(450ms);
        settle();
        QVERIFY(qobject_cast<pages::AssistantsStep *>(view.currentStep()));
        press(view, u"footerBack"_s);
        step = qobject_cast<pages::ConnectStep *>(view.currentStep());
        // Coming back shows the healthy status with the peer's URL, and the button is now enabled
        // for moving on.
        QCOMPARE(step->statusText(), u"Connected — engine is healthy at "_s + r.rig.peer->baseUrl().toString());
        QVERIFY(button(step, u"connectPrimary"_s)->isEnabled());
    }

    // Connected with a token kept for this session only: the status line says so in place of the
    // green one, and "Continue" waits for the user.
    void connectStepSaysATokenIsKeptForThisSessionOnly()
    {
        const test::RefusedCredentials refused;
        engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, u"tok"_s);
        WizardRig r;
        r.serveHealth(test::HttpResponse::json(healthBody));
        pages::OnboardingView view(
            r.rig.env(), [] {}, r.setup());
        view.resize(900, 640);
        view.show();
        press(view, u"getStarted"_s);
        // A QPointer shows whether the step widget was replaced or deleted while the pause ran.
        const QPointer<pages::ConnectStep> step = qobject_cast<pages::ConnectStep *>(view.currentStep());
        QTRY_VERIFY(view.state()->connected());
        r.clock.advance(450ms);
        settle();
        // With a session-only token the view stays on connect after the pause, and "Continue" is
        // enabled for the user.
        QVERIFY2(step && view.currentStep() == step, "the wizard moved on");
        QCOMPARE(step->statusText(),
                 u"Connected to the engine at %1, but its admin token is kept for this session only: %2."_s.arg(
                     r.rig.peer->baseUrl().toString(), test::RefusedCredentials::reason()));
        QAbstractButton *primary = button(step, u"connectPrimary"_s);
        QCOMPARE(primary->text(), u"Continue"_s);
        QVERIFY(primary->isEnabled());
    }

    void assistantsRowsAndTheReadyRecap()
    {
        WizardRig r;
        r.serveHealth(test::HttpResponse::json("{}", 503));
        r.installThreeClients();
        pages::OnboardingView view(r.rig.env(), [] {}, r.setup());
        view.resize(900, 700);
        view.show();
        press(view, u"getStarted"_s);
        press(view, u"footerNext"_s);
        auto *step = qobject_cast<pages::AssistantsStep *>(view.currentStep());
        QVERIFY(step);
        QTRY_COMPARE(step->rows().size(), 3);
        // Each row's connect button is found inside that row by name.
        const auto connectButton = [&](int row) { return button(step->rows().at(row), u"connectClient"_s); };
        // Each row learns its client's state on its own.
        QTRY_VERIFY(connectButton(0)->isVisibleTo(step) && connectButton(1)->isVisibleTo(step));
        // The third row's client was wired before the wizard, so its button is hidden in favour of
        // the tick.
        QTRY_VERIFY(!connectButton(2)->isVisibleTo(step)); // Cursor, wired before: the tick

        // Claude Desktop is wired; Codex fails because the MCP server is missing by then.
        connectButton(0)->click();
        // While wiring, the button reads "Wiring…" and is disabled; it hides once wiring succeeds.
        QCOMPARE(connectButton(0)->text(), u"Wiring…"_s);
        QVERIFY(!connectButton(0)->isEnabled());
        QTRY_VERIFY(!connectButton(0)->isVisibleTo(step));
        // Removing the binary after the first install makes the second row's wiring fail.
        r.removeMcpBinary();
        connectButton(1)->click();
        auto *error = step->rows().at(1)->findChild<ui::ElidedLabel *>(u"installError"_s);
        QTRY_VERIFY(error->isVisibleTo(step));
        // The label's tooltip holds the full reason, and the button goes back to an enabled
        // "Connect".
        QVERIFY(error->toolTip().startsWith(u"MCP binary not found at "_s));
        QCOMPARE(connectButton(1)->text(), u"Connect"_s);
        QVERIFY(connectButton(1)->isEnabled());

        press(view, u"footerNext"_s);
        auto *ready = qobject_cast<pages::ReadyStep *>(view.currentStep());
        QVERIFY(ready);
        // The recap reports two wired (the earlier one and the one just wired) and the engine as
        // not connected, because of the 503.
        QCOMPARE(ready->recap(), (QList<QPair<bool, QString>>{{false, u"Engine not connected — finish in Settings"_s},
                                                              {true, u"2 assistants wired to your memory"_s},
                                                              {true, u"Everything stays on this computer"_s}}));
    }

    // No assistant found: the card's sentence sits at the kit's card insets, clear of every edge.
    void noClientsCardKeepsItsInsets()
    {
        const QString folder = test::screenshotFolder();
        // Runs once in light and once in dark, with no clients installed, so the empty card shows.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            WizardRig r;
            r.serveHealth(test::HttpResponse::json("{}", 503));
            pages::OnboardingView view(
                r.rig.env(), [] {}, r.setup());
            view.resize(900, 640);
            view.show();
            press(view, u"getStarted"_s);
            press(view, u"footerNext"_s);
            QWidget *empty = view.findChild<QWidget *>(u"noClients"_s);
            QVERIFY(empty);
            QTRY_VERIFY(empty->isVisible());
            QTest::qWait(1500); // the entrance animations settle
            QWidget *card = empty->parentWidget();
            const QImage image = card->grab().toImage();
            // The text's pixels: those far from the card's fill, inside its 1 pt edge.
            const QColor fill = ui::ZEL::bgSurface.resolve(card);
            QRect ink;
            // A 2-pixel margin skips the card's border; any pixel whose gray differs from the fill
            // by more than 40 is treated as text and grows the bounding rectangle.
            for (int y = 2; y < image.height() - 2; ++y)
                for (int x = 2; x < image.width() - 2; ++x)
                    if (std::abs(qGray(image.pixel(x, y)) - qGray(fill.rgb())) > 40)
                        ink |= QRect(x, y, 1, 1);
            QVERIFY(!ink.isEmpty());
            const int inset = 16; // the kit's card inset
            const QString where = u"text at %1,%2 %3x%4 in a card of %5x%6"_s.arg(ink.x())
                                      .arg(ink.y())
                                      .arg(ink.width())
                                      .arg(ink.height())
                                      .arg(image.width())
                                      .arg(image.height());
            // The text must sit at least 16 px from the left and right edges; top and bottom allow
            // 4 px less, since line spacing can add space above and below the glyphs.
            QVERIFY2(ink.left() >= inset && ink.top() >= inset - 4, qPrintable(where));
            QVERIFY2(ink.right() <= image.width() - inset && ink.bottom() <= image.height() - inset + 4, qPrintable(where));
            // Also saves the empty assistants card for each appearance.
            QVERIFY(view.grab().save(folder + u"/onboarding-assistants-none"_s + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
    }

    void screenshots()
    {
        engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, u"tok"_s);
        const QString folder = test::screenshotFolder();
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            WizardRig r;
            // The failing health answer and the three installed clients give the connect-failed
            // and assistants shots their content.
            r.serveHealth(test::HttpResponse::json("{}", 503));
            r.installThreeClients();
                pages::OnboardingView view(r.rig.env(), [] {}, r.setup());
            view.resize(1000, 680);
            view.show();
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            const auto shoot = [&](const QString &name) {
                QTest::qWait(2200); // the entrance animations settle
                QVERIFY(view.grab().save(folder + u"/onboarding-"_s + name + suffix));
            };
            shoot(u"welcome"_s);
            press(view, u"getStarted"_s);
            shoot(u"connect-checking"_s);
            // Runs the full retry series so that the next shot shows the failed connect step.
            for (int attempt = 1; attempt <= OnboardingState::maxAttempts; ++attempt) {
                QTRY_COMPARE(r.clock.pendingCount(), 1);
                r.clock.advance(700ms);
            }
            shoot(u"connect-failed"_s);
            press(view, u"footerNext"_s);
            auto *step = qobject_cast<pages::AssistantsStep *>(view.currentStep());
            QTRY_COMPARE(step->rows().size(), 3);
            button(step->rows().at(0), u"connectClient"_s)->click();
            QTRY_VERIFY(view.state()->configured().contains(u"claude-desktop"_s));
            // Removing the binary before the second row's click makes that row show its install
            // error in the assistants shot.
            r.removeMcpBinary();
            button(step->rows().at(1), u"connectClient"_s)->click();
            QTRY_VERIFY(!view.state()->installError(u"codex"_s).isEmpty());
            shoot(u"assistants"_s);
            press(view, u"footerNext"_s);
            shoot(u"ready"_s);
        }
    }
};

QTEST_MAIN(OnboardingViewTest)
#include "tst_onboardingview.moc"
