/*
 * Drives the onboarding wizard's state object through its steps and actions against a fake HTTP
 * peer, a temporary home holding client apps, and a hand-driven clock. Each test builds a
 * WizardRig, serves a health answer, creates a state with makeState and then calls advance, back,
 * connectPrimaryAction, detectClients or configure. It checks steps, stored preferences, health
 * request counts and pending timers. Preferences sit in one temporary folder prepared in
 * initTestCase; init empties the stored token and URL before every test. The retry and move-on
 * pauses run only when the test advances ManualClock, so their exact lengths can be checked, while
 * network and thread-pool work is awaited with QTRY macros.
 */
#include "engine/BuildFlavour.h"
#include "engine/EngineHome.h"
#include "engine/ServerManager.h"
#include "pages/onboarding/OnboardingFixture.h"
#include "pages/onboarding/OnboardingView.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace olvane;
using namespace olvane::pagetest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::OnboardingState;

namespace {
// Short aliases for the two preference keys the connect step reads and writes.
const QString tokenKey = api::ApiClient::adminTokenPreferenceKey;
const QString urlKey = api::ApiClient::baseUrlPreferenceKey;
} // namespace

class OnboardingStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, so every test below shares the same temporary preference and user folders.
    void initTestCase() { useTemporaryPreferences(); }
    // Each test starts with no stored token or URL; a test that needs a token sets it before
    // building its rig.
    void init() { forgetConnection(); }
    // Undoes the application id override that the enterprise test sets, so later tests use the
    // default config folder.
    void cleanup() { engine::setApplicationIdForTesting(std::nullopt); }

    // A 503 health answer keeps the check failing, which shows that moving between steps never
    // waits on it.
    void stepsMoveInOrderAndBack()
    {
        WizardRig r;
        r.serveHealth(test::HttpResponse::json("{}", 503));
        auto state = r.makeState();
        QCOMPARE(state->step(), OnboardingState::welcome);
        QList<OnboardingState::Step> seen;
        connect(state.get(), &OnboardingState::stepChanged, this, [&](OnboardingState::Step step) { seen.append(step); });
        // Four advances from welcome give connect, assistants, ready and then ready again, and
        // that last one emits no stepChanged.
        for (int i = 0; i < 4; ++i)
            state->advance();
        QCOMPARE(state->step(), OnboardingState::ready); // ready stays ready
        // Likewise the fourth back, taken on welcome, changes nothing and emits nothing, so seen
        // holds three moves each way.
        for (int i = 0; i < 4; ++i)
            state->back();
        QCOMPARE(seen, (QList<OnboardingState::Step>{OnboardingState::connect, OnboardingState::assistants, OnboardingState::ready,
                                                     OnboardingState::assistants, OnboardingState::connect, OnboardingState::welcome}));
        // finish calls the callback on each call and leaves the step where it is.
        state->finish();
        state->finish();
        QCOMPARE(r.finishes, 2);
        QCOMPARE(state->step(), OnboardingState::welcome);
    }

    // The engine the application launched answers; the supervisor holds the token.
    void connectsToTheStandInEngine()
    {
        const quint16 port = test::freeLocalPort();
        const QString url = u"http://127.0.0.1:"_s + QString::number(port);
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(port));
        const auto restore = qScopeGuard([] { qunsetenv("OLVANE_STANDIN_PORT"); });
        QTemporaryDir folder;
        engine::ServerTimings timings;
        timings.runningDelay = 50ms;
        timings.healthPause = 100ms;
        timings.healthAttempts = 150; // a loaded machine may be slow to start it
        engine::ServerManager server(engine::EngineHome(folder.path()), timings);
        server.prepareFirstRun();
        QVERIFY(!server.adminToken().isEmpty());
        server.setServerBinaryPath(test::standInEnginePath());
        server.setHealthUrl(QUrl(url + u"/health"_s));
        test::waitForTask(server.startServer());
        QVERIFY(test::waitForTask(server.waitForServerHealth()));
        const auto stop = qScopeGuard([&] { server.shutdownNow(); });

        WizardRig r;
        // With a server manager set, the API client takes its admin token from the supervisor
        // rather than from the preferences.
        r.rig.api->setServerManager(&server);
        // The URL is stored only while the wizard is built, so urlInput shows that the wizard
        // reads it at construction.
        auto state = r.makeState(url); // where an earlier run saved it
        QCOMPARE(state->urlInput(), url);
        state->advance();
        // The check starts in the same call as advance, before any answer arrives.
        QVERIFY(state->isValidating());
        QCOMPARE(r.rig.api->baseUrl(), url);
        QCOMPARE(r.rig.api->adminToken(), server.adminToken());
        QTRY_VERIFY(state->connected());
        // Only after a successful check are the token and URL written to the preferences.
        QCOMPARE(storedPref(tokenKey), server.adminToken());
        QCOMPARE(storedPref(urlKey), url);
        QCOMPARE(state->step(), OnboardingState::connect);
        // The move to assistants waits for a 450 ms pause on the manual clock: at 449 ms the
        // wizard is still on connect and still counts as validating.
        r.clock.advance(449ms);
        QCOMPARE(state->step(), OnboardingState::connect);
        QVERIFY(state->isValidating());
        r.clock.advance(1ms);
        QCOMPARE(state->step(), OnboardingState::assistants);
        QVERIFY(!state->isValidating());

        // Back on the connect step: connected, so nothing is checked again and the button moves on.
        state->back();
        QVERIFY(!state->isValidating());
        // Once connected, the primary action advances straight away instead of starting a second
        // check.
        state->connectPrimaryAction();
        QCOMPARE(state->step(), OnboardingState::assistants);
        r.rig.api->setServerManager(nullptr);
    }

    // Two ways a check can fail: a 503 with a stored token, and a 200 whose body lacks the health
    // fields with no token at all.
    void aSilentEngineIsAskedTenTimes_data()
    {
        QTest::addColumn<test::HttpResponse>("answer");
        QTest::addColumn<QString>("storedToken");
        QTest::addColumn<QString>("failure");
        QTest::newRow("503 counts as silent") << test::HttpResponse::json(healthBody, 503) << u"stored-token"_s
                                              << OnboardingState::engineNotStartedText;
        QTest::newRow("not a health record, no token") << test::HttpResponse::json(R"({"status":"ok"})") << QString()
                                                       << OnboardingState::noTokenText;
    }
    void aSilentEngineIsAskedTenTimes()
    {
        QFETCH(test::HttpResponse, answer);
        QFETCH(QString, storedToken);
        QFETCH(QString, failure);
        engine::KeychainStore::setPref(tokenKey, storedToken);
        WizardRig r;
        r.serveHealth(answer);
        auto state = r.makeState();
        state->advance();
        // Each round expects one more health request followed by a single 700 ms pause timer,
        // which fires at exactly 700 ms and not at 699 ms.
        for (int attempt = 1; attempt <= OnboardingState::maxAttempts; ++attempt) {
            QTRY_COMPARE(r.healthRequests(), attempt);
            QTRY_COMPARE(r.clock.pendingCount(), 1); // the pause after the failure
            r.clock.advance(699ms);
            QCOMPARE(r.clock.pendingCount(), 1); // not yet
            QVERIFY(state->isValidating());
            r.clock.advance(1ms);
            QCOMPARE(r.clock.pendingCount(), 0);
        }
        QVERIFY(!state->isValidating());
        QCOMPARE(state->connectError(), failure);
        QVERIFY(!state->connected());
        // The last request carries "Bearer " followed by the stored token; trimming lets the
        // empty-token row compare a bare "Bearer" with the header as sent.
        QCOMPARE(r.rig.peer->requests("GET", "/health").last().header("Authorization").trimmed(),
                 ("Bearer " + storedToken.toUtf8()).trimmed());
        // A failed series never stores the URL.
        QCOMPARE(storedPref(urlKey), std::nullopt);
        // A short real wait shows that no request follows the final attempt.
        QTest::qWait(50);
        QCOMPARE(r.healthRequests(), OnboardingState::maxAttempts);

        // Retry starts a whole new series.
        state->connectPrimaryAction();
        QVERIFY(state->isValidating());
        QVERIFY(!state->connectError());
        QTRY_COMPARE(r.healthRequests(), OnboardingState::maxAttempts + 1);
    }

    // A valid health answer with no token fails at once: one request, no retry timer, nothing
    // stored and no move on.
    void aHealthyEngineWithoutATokenStoresNothing()
    {
        WizardRig r;
        r.serveHealth(test::HttpResponse::json(healthBody));
        auto state = r.makeState();
        state->advance();
        QTRY_VERIFY(!state->isValidating());
        QCOMPARE(state->connectError(), OnboardingState::noTokenText);
        QVERIFY(!state->connected());
        QCOMPARE(r.healthRequests(), 1);
        QCOMPARE(storedPref(tokenKey), std::nullopt);
        QCOMPARE(storedPref(urlKey), std::nullopt);
        QCOMPARE(state->step(), OnboardingState::connect);
        QCOMPARE(r.clock.pendingCount(), 0);
    }

    void leavingTheStepDuringACheckIsNotUndone()
    {
        engine::KeychainStore::setPref(tokenKey, u"tok"_s);
        WizardRig r;
        // The 300 ms delay keeps the check running while the test leaves the connect step and
        // comes back.
        r.serveHealth(test::HttpResponse::json(healthBody).after(300ms));
        auto state = r.makeState();
        state->advance();
        // Back to welcome and in again while the check runs: still one check.
        state->back();
        // Coming back to connect while the check runs does not start a second one, and the third
        // advance is the skip to assistants.
        state->advance();
        state->advance(); // "Skip for now"
        QCOMPARE(state->step(), OnboardingState::assistants);
        QTRY_VERIFY(state->connected());
        // The 450 ms move-on pause does not push the wizard from assistants to ready once it has
        // already left connect.
        r.clock.advance(450ms);
        QCOMPARE(state->step(), OnboardingState::assistants);
        QVERIFY(!state->isValidating());
        QCOMPARE(r.healthRequests(), 1);
        QCOMPARE(storedPref(urlKey), r.rig.peer->baseUrl().toString());
    }

    // Destroying the wizard mid-check still lets the check store the URL, keeps the stored token,
    // and leaves no timer behind.
    void theCheckOutlivesTheWizard()
    {
        engine::KeychainStore::setPref(tokenKey, u"tok"_s);
        WizardRig r;
        r.serveHealth(test::HttpResponse::json(healthBody).after(200ms));
        auto state = r.makeState();
        state->advance();
        state.reset();
        QTRY_COMPARE(storedPref(urlKey), r.rig.peer->baseUrl().toString());
        QCOMPARE(storedPref(tokenKey), u"tok"_s);
        // Advancing past the move-on pause leaves no pending entries, so nothing is still
        // scheduled once the wizard is gone.
        r.clock.advance(450ms); // the move on finds no wizard
        QCOMPARE(r.clock.pendingCount(), 0);
    }

    // A token the secret store refuses: connected for this session, and the wizard says so and why
    // instead of moving on. A wizard shown while that check ran learns the same; with the one
    // that started it gone, the tray says it.
    void aTokenKeptForThisSessionOnlyIsSaid_data()
    {
        // When true, a second wizard replaces the first while the first one's check is running.
        QTest::addColumn<bool>("wizardReplaced");
        QTest::newRow("wizard stays") << false;
        QTest::newRow("wizard replaced during the check") << true;
    }
    void aTokenKeptForThisSessionOnlyIsSaid()
    {
        QFETCH(bool, wizardReplaced);
        // While this object lives, the secret store refuses the token, so it is kept for this
        // session only.
        const test::RefusedCredentials refused;
        engine::KeychainStore::setPref(tokenKey, u"tok"_s); // itself only kept for this session
        WizardRig r;
        r.serveHealth(test::HttpResponse::json(healthBody).after(100ms));
        auto state = r.makeState();
        state->advance();
        if (wizardReplaced) {
            // Assigning to state destroys the first wizard, so its result has to reach the second
            // wizard and the tray.
            state = r.makeState();
            // The second wizard's advance finds a check already running and sends no request of
            // its own, so there is still one request.
            state->advance(); // refused while the first check runs
        }
        const QString url = r.rig.peer->baseUrl().toString();
        QTRY_COMPARE(storedPref(urlKey), url);
        // Even after the move-on pause the wizard stays on connect, because a session-only token
        // stops the automatic move.
        r.clock.advance(OnboardingState::advancePause);
        QTRY_VERIFY(r.rig.actions->isIdle());

        const QString kept = u"Connected to the engine at %1, but its admin token is kept for this session only: %2."_s.arg(
            url, test::RefusedCredentials::reason());
        QVERIFY(state->connected());
        QCOMPARE(state->sessionOnlyNotice(), std::optional(kept));
        QVERIFY(!state->connectError());
        QCOMPARE(state->step(), OnboardingState::connect);
        QCOMPARE(r.healthRequests(), 1);
        // The tray receives the session-only message only when the wizard that started the check
        // is gone.
        QCOMPARE(r.rig.actions->failures, wizardReplaced ? QStringList{kept} : QStringList());
        QCOMPARE(storedPref(tokenKey), u"tok"_s);
        // Continue moves on by hand.
        state->connectPrimaryAction();
        QCOMPARE(state->step(), OnboardingState::assistants);
    }

    // The wizard's two actions under the rule every page's actions follow: started, then the wizard
    // ends (the dashboard replaces it) or the window is hidden and shown. Each finishes, is not
    // started twice meanwhile, and a wizard shown afterwards shows what it did, or the tray says
    // why it failed.
    void actionsFinishWhateverTheUserDoesNext_data()
    {
        // check picks the connection check, otherwise wiring the second detected client; fails
        // removes the MCP binary so the wiring errors; wizardEnds deletes the view instead of
        // hiding and showing the window.
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("wizardEnds");
        for (const bool wizardEnds : {true, false}) {
            const char *departure = wizardEnds ? "wizard ends" : "window hidden and shown";
            QTest::addRow("connection check / %s", departure) << true << false << wizardEnds;
            QTest::addRow("wiring a client / %s", departure) << false << false << wizardEnds;
            QTest::addRow("failed wiring / %s", departure) << false << true << wizardEnds;
        }
    }
    void actionsFinishWhateverTheUserDoesNext()
    {
        QFETCH(bool, check);
        QFETCH(bool, fails);
        QFETCH(bool, wizardEnds);
        engine::KeychainStore::setPref(tokenKey, u"tok"_s);
        WizardRig r;
        r.installThreeClients();
        if (fails)
            r.removeMcpBinary();
        r.serveHealth(test::HttpResponse::json(healthBody).after(200ms));
        const QString url = r.rig.peer->baseUrl().toString();
        const auto wizard = [&r](QWidget *window) {
            auto *view = new pages::OnboardingView(
                r.rig.env(), [] {}, r.setup(), window);
            window->layout()->addWidget(view);
            return view;
        };
        // For the wiring rows the pool is cut to one thread and that thread is blocked on gate, so
        // the installation cannot run until the test releases it.
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore gate;
        // Also runs when a check fails early: it opens the gate, waits for queued work and
        // restores the pool's original thread count.
        const auto restorePool = qScopeGuard([pool, &gate, threads = pool->maxThreadCount()] {
            gate.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        });
        QWidget window;
        new QVBoxLayout(&window);
        window.resize(900, 640);
        QPointer<pages::OnboardingView> view = wizard(&window);
        // Empties the URL after the first view is built, as makeState does, so that only what the
        // wizard stores shows up later.
        r.rememberUrl(QString());
        window.show();

        const auto running = [&](pages::OnboardingView *shown) {
            // For wiring, the second client's id is "codex", the id passed to isConfiguring.
            return check ? shown->state()->isValidating() : shown->state()->isConfiguring(u"codex"_s);
        };
        if (check) {
            view->state()->advance();
        } else {
            view->state()->detectClients();
            QTRY_COMPARE(view->state()->clients().size(), 3);
            // The pool's one thread is held, so the installation waits until the user has moved on.
            pool->setMaxThreadCount(1);
            pool->start([&gate] { gate.acquire(); });
            view->state()->configure(view->state()->clients().at(1));
        }
        QVERIFY(running(view));
        if (wizardEnds) {
            // The replacement wizard must still report the action as running after being rebuilt.
            delete view;
            settle();
            view = wizard(&window);
        } else {
            window.hide();
            settle();
            window.show();
        }
        QVERIFY(running(view));
        // A second start meanwhile is refused: entering the connect step again, "Retry", "Connect".
        if (check) {
            // A new wizard starts on welcome, so it advances to connect before Retry is tried.
            if (wizardEnds)
                view->state()->advance();
            QCOMPARE(view->state()->step(), OnboardingState::connect);
            view->state()->connectPrimaryAction();
        } else {
            // A second configure for the same id while the first one waits must be refused;
            // releasing the gate then lets the first one run.
            view->state()->configure(model::McpSetupClientStatus{u"codex"_s, u"ChatGPT"_s, true, false, QString(), QString()});
            gate.release();
        }

        if (check) {
            QTRY_COMPARE(storedPref(urlKey), url);
            // The check's success schedules the move on, and the clock has to pass advancePause
            // before the wizard reaches assistants.
            r.clock.advance(OnboardingState::advancePause);
        }
        QTRY_VERIFY(!running(view));
        QVERIFY(r.rig.actions->isIdle());
        // Exactly one health request for a check shows that the second start was refused; wiring
        // sends none.
        QCOMPARE(r.healthRequests(), check ? 1 : 0);
        if (check) {
            QCOMPARE(storedPref(tokenKey), u"tok"_s);
            QVERIFY(view->state()->connected());
            QCOMPARE(view->state()->step(), OnboardingState::assistants);
        } else {
            // Detecting again reads the wiring from disk, so it holds exactly when the install did
            // not fail.
            view->state()->detectClients();
            QTRY_COMPARE(view->state()->clients().size(), 3);
            QCOMPARE(view->state()->isConfigured(view->state()->clients().at(1)), !fails);
        }
        const QStringList told = r.rig.actions->notifications;
        // A failure is sent to the tray only when its wizard has ended; a hidden and reshown
        // window keeps the reason in installError.
        if (fails && wizardEnds) {
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().startsWith(u"Could not connect ChatGPT: MCP binary not found at "_s), qPrintable(told.first()));
        } else {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
            if (fails)
                QVERIFY(!view->state()->installError(u"codex"_s).isEmpty());
        }
    }

    void assistantsRecapCountsEarlierAndNewWiring()
    {
        WizardRig r;
        // The 503 leaves the engine unconnected, so the second advance reaches assistants without
        // waiting for the check.
        r.serveHealth(test::HttpResponse::json("{}", 503));
        r.installThreeClients();
        auto state = r.makeState();
        state->advance();
        state->advance();
        QTRY_VERIFY(!state->isDetecting());
        QStringList ids;
        for (const auto &client : state->clients())
            ids.append(client.appId);
        // Detection lists the clients in this order, and only the pre-wired third one counts as
        // configured.
        QCOMPARE(ids, (QStringList{u"claude-desktop"_s, u"codex"_s, u"cursor"_s}));
        QVERIFY(state->isConfigured(state->clients().at(2)));
        QVERIFY(!state->isConfigured(state->clients().at(0)));
        QCOMPARE(state->assistantsRecap(), u"1 assistant wired to your memory"_s);
        QVERIFY(state->anyAssistantWired());

        // Both installations finish after the user has moved on to the last step.
        state->configure(state->clients().at(0));
        state->configure(state->clients().at(1));
        QVERIFY(state->isConfiguring(u"claude-desktop"_s) && state->isConfiguring(u"codex"_s));
        state->advance();
        QCOMPARE(state->step(), OnboardingState::ready);
        QTRY_COMPARE(state->assistantsRecap(), u"3 assistants wired to your memory"_s);
        QVERIFY(!state->isConfiguring(u"codex"_s));
        // Each wired client's config file now mentions the server config path.
        QVERIFY(r.t.readFile(r.t.homePath(u".codex/config.toml"_s)).contains(r.configPath().toUtf8()));
        QVERIFY(r.t.readFile(r.t.env.configFile(u"Claude/claude_desktop_config.json"_s)).contains(r.configPath().toUtf8()));

        // Back to assistants: detected again, the wired ones still shown as connected.
        state->back();
        QTRY_VERIFY(!state->isDetecting());
        QCOMPARE(state->clients().size(), 3);
        QVERIFY(std::all_of(state->clients().cbegin(), state->clients().cend(),
                            [&](const auto &client) { return state->isConfigured(client); }));
    }

    // With no client folders or binaries in the home, detection finishes with an empty list and
    // the recap points to the Connections page.
    void noClientsDetected()
    {
        WizardRig r;
        auto state = r.makeState();
        state->detectClients();
        QVERIFY(state->isDetecting());
        QTRY_VERIFY(!state->isDetecting());
        QVERIFY(state->clients().isEmpty());
        QVERIFY(!state->anyAssistantWired());
        QCOMPARE(state->assistantsRecap(), u"No assistants connected yet — Connections page has them all"_s);
    }

    void aFailedInstallKeepsItsReason()
    {
        WizardRig r;
        r.installThreeClients();
        r.removeMcpBinary();
        auto state = r.makeState();
        state->detectClients();
        QTRY_COMPARE(state->clients().size(), 3);
        state->configure(state->clients().at(1));
        // With no MCP binary the install fails and keeps its reason under the client's id.
        QTRY_VERIFY(!state->isConfiguring(u"codex"_s));
        QVERIFY(state->configured().isEmpty());
        const QString reason = state->installError(u"codex"_s);
        QVERIFY2(reason.startsWith(u"MCP binary not found at "_s), qPrintable(reason));
        // A try that succeeds drops the old reason (a failing one may end before configure returns).
        r.t.writeFile(connectors::McpLocalInstaller(r.t.env).mcpBinaryPath(), "#!/bin/sh\n", true);
        state->configure(state->clients().at(1));
        QTRY_VERIFY(state->configured().contains(u"codex"_s));
        QVERIFY(state->installError(u"codex"_s).isEmpty());
    }

    void enterpriseBuildWithoutSupervisorWiresItsOwnConfig()
    {
        // An enterprise application id moves the server config into its own home folder, and the
        // wired client's args point at that file.
        engine::setApplicationIdForTesting(u"org.olvane.Enterprise"_s);
        WizardRig r;
        QDir().mkpath(r.t.homePath(u".cursor"_s));
        auto state = r.makeState();
        const QString expected = r.t.homePath(u".olvane-enterprise/config.toml"_s);
        QCOMPARE(state->serverConfigPath(), expected);
        state->detectClients();
        // Only the cursor folder exists, so detection finds exactly one client.
        QTRY_COMPARE(state->clients().size(), 1);
        state->configure(state->clients().first());
        QTRY_VERIFY(state->configured().contains(u"cursor"_s));
        // Reads the first entry under mcpServers in the wired client's config file.
        const QJsonObject entry = QJsonDocument::fromJson(r.t.readFile(r.t.homePath(u".cursor/mcp.json"_s)))
                                      .object()
                                      .value(u"mcpServers"_s)
                                      .toObject()
                                      .begin()
                                      ->toObject();
        QCOMPARE(entry.value(u"args"_s).toArray(), (QJsonArray{u"--config"_s, expected}));
    }

    // Destroys the wizard while a check, an installation and a detection are all running, then
    // waits for the pool and the event queue.
    void leavingMidFlowIsClean()
    {
        engine::KeychainStore::setPref(tokenKey, u"tok"_s);
        WizardRig r;
        r.installThreeClients();
        r.serveHealth(test::HttpResponse::json(healthBody).after(100ms));
        auto state = r.makeState();
        state->advance();
        state->advance();
        QTRY_COMPARE(state->clients().size(), 3);
        state->configure(state->clients().first());
        state->detectClients();
        state.reset();
        QThreadPool::globalInstance()->waitForDone();
        settle();
        // The check still stores the URL and the install still writes the first client's config
        // after the wizard is gone.
        QTRY_COMPARE(storedPref(urlKey), r.rig.peer->baseUrl().toString());
        r.clock.advance(1s);
        QVERIFY(r.t.readFile(r.t.env.configFile(u"Claude/claude_desktop_config.json"_s)).contains("olvane-mcp"));
    }
};

QTEST_MAIN(OnboardingStateTest)
#include "tst_onboardingstate.moc"
