/*
 * Tests the settings page's state: SettingsState, which holds the gateway, cloud sync, LAN access,
 * MCP tools, connection and project files sections and loads four engine records, and
 * ConnectionSettings used on its own. Each test builds a PageRig whose HTTP peer answers only the
 * routes the test sets, and init clears the config file and the stored preferences so nothing one
 * test saved reaches the next. Loads are driven either by awaiting reload() with QCoro::waitFor or
 * by shown() and hidden() followed by QTRY waits. The saved notice's timed reset runs on a
 * ManualClock scheduler, so a test moves time forward by hand and can check the exact moment the
 * notice goes.
 */
#include "SettingsFixture.h"
#include "api/ApiClient.h"
#include "engine/KeychainStore.h"
#include "pages/PageFakes.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/GatewaySettings.h"
#include "pages/settings/ProjectFilesSettings.h"
#include "pages/settings/SettingsSections.h"
#include "pages/settings/SettingsState.h"
#include "support/RefusedCredentials.h"
#include "support/SecretServiceStandIn.h"
#include "ui/ZelLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using engine::KeychainStore;
using pagetest::PageRig;
using settingstest::ManualClock;
using test::HttpResponse;

namespace {

// Answers for the four records the page loads; the two raw literals join into one object. The
// tests check calls 12, one materializer target, 3 turns with feedback and 5 pushed.
const QByteArray usage = R"({"window_days":7,"calls":12,"errors":0,"prompt_tokens":30,"completion_tokens":9,)"
                         R"("total_tokens":39,"avg_latency_ms":80,"by_model":[]})";
// A single target "/p": removing "/p" leaves the list empty, and adding "/q" makes two.
const QByteArray materializer = R"({"enabled":true,"targets":[{"dir":"/p","files":["AGENTS.md"]}]})";
const QByteArray finetune = R"({"turns_with_feedback":3})";
// Pushed total 5; the sync-now case checks that a later read returns 9 in its place.
const QByteArray syncStatus = R"({"enabled":true,"state":{"last_status":"ok","pushed_total":5}})";

// The texts of the card's labels a user sees.
QStringList visibleTexts(QWidget *card)
{
    // isVisibleTo(card) judges visibility relative to the card, so this works even when the card
    // is never shown on screen; empty labels are skipped.
    QStringList texts;
    for (auto *label : card->findChildren<ui::ZelLabel *>())
        if (label->isVisibleTo(card) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Uses one status for all four routes, and a later call routes the same four targets again, which
// is how a test turns every load into a failure and then back into a success.
void routeRecords(test::HttpPeer &peer, int status = 200)
{
    // The query must match the target the page requests exactly, or the peer does not answer this
    // route.
    peer.route("GET", "/v1/proxy/usage?window_days=7", HttpResponse::json(usage, status));
    peer.route("GET", "/v1/settings/materializer", HttpResponse::json(materializer, status));
    peer.route("GET", "/v1/finetune/stats", HttpResponse::json(finetune, status));
    peer.route("GET", "/v1/sync/status", HttpResponse::json(syncStatus, status));
}

} // namespace

class SettingsStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, so the config file and preferences are written under a temporary
    // home.
    void initTestCase() { settingstest::temporaryHome(); }
    void init()
    {
        // Runs before each test: the config file is removed and three preference keys are set to
        // an empty string, so earlier tests leave no URL or token behind.
        settingstest::removeConfig();
        for (const QString &key : {u"olvane.apiURL"_s, u"olvane.secret.adminToken"_s, u"olvane.secret.syncApiKey"_s})
            KeychainStore::setPref(key, QString());
    }

    void startsWithTheInitialValues()
    {
        // Only construction, with no reload; the request count of zero at the end shows that
        // building the state sends nothing.
        PageRig rig;
        pages::SettingsState state(rig.env());
        const pages::GatewayForm gateway = state.gateway()->form();
        QCOMPARE(gateway.backendUrl, u"http://127.0.0.1:11434/v1"_s);
        QCOMPARE(gateway.injectFormat, u"xml"_s);
        QCOMPARE(gateway.provider, u"auto"_s);
        QCOMPARE(gateway.timeout, u"60"_s);
        QCOMPARE(gateway.retries, u"2"_s);
        // A fresh gateway form has memory auto-save on, the gateway off, and no API key.
        QVERIFY(gateway.autoSave && !gateway.enabled && gateway.apiKey.isEmpty());
        QCOMPARE(pages::GatewayForm::injectFormats, (QStringList{u"xml"_s, u"markdown"_s, u"json"_s, u"plain"_s}));
        QCOMPARE(pages::GatewayForm::providers,
                 (QStringList{u"auto"_s, u"openai"_s, u"anthropic"_s, u"gemini"_s, u"ollama"_s, u"mistral"_s}));
        const pages::CloudSyncForm sync = state.cloudSync()->form();
        QCOMPARE(sync.intervalMins, u"15"_s);
        QVERIFY(sync.includeBlocks && sync.includeGraph && !sync.enabled && !sync.pullEnabled && !sync.connected);
        QVERIFY(sync.remoteUrl.isEmpty());
        QVERIFY(!state.lanAccess()->isOn() && !state.mcpTools()->isOn());
        QVERIFY(state.connection()->urlInput().isEmpty() && state.connection()->tokenInput().isEmpty());
        QVERIFY(!state.connection()->tokenRevealed() && !state.connection()->isSaved());
        // All four records stay empty until a load fills them.
        QVERIFY(!state.proxyUsage() && !state.materializer() && !state.finetuneStats() && !state.syncStatus());
        QCOMPARE(rig.peer->requestCount(), 0);
    }

    // Every appearance takes the client's connection and the file's tables, replacing edits.
    void hydratesFromTheClientAndTheFile()
    {
        settingstest::writeConfig(R"([server]
host = "0.0.0.0"

[mcp]
tool_profile = "full"

[proxy]
enabled = true
backend_url = "http://gpu:8000/v1"
backend_api_key = "pk"
inject_format = "json"
provider = "mistral"
auto_save_memories = false
request_timeout_secs = 90
max_retries = 5

[oauth]
enabled = true
issuer = "https://tunnel.example/"

[sync]
enabled = true
remote_url = ""
interval_secs = 90
include_graph = false
pull_enabled = true

[embeddings]
backend = "ollama"
ollama_model = "mxbai"
ollama_base_url = "http://box:11434"
)");
        // A stored sync API key is what makes the cloud sync form report itself connected after
        // the load.
        KeychainStore::setPref(u"olvane.secret.syncApiKey"_s, u"cloud-token"_s);
        PageRig rig;
        routeRecords(*rig.peer);
        // Values set on the client before the state exists; reload copies the admin token into the
        // token input.
        rig.api->setAdminToken(u"tok-1"_s);
        rig.api->setEmbedderApiKey(u"kept"_s);
        pages::SettingsState state(rig.env());
        // An unsaved typed URL does not survive a reload: the input is reset to the client's base
        // URL.
        state.connection()->setUrlInput(u"http://typed.but.not.saved"_s);
        QCoro::waitFor(state.reload());

        QCOMPARE(state.connection()->urlInput(), rig.api->baseUrl());
        QCOMPARE(state.connection()->tokenInput(), u"tok-1"_s);
        QCOMPARE(rig.api->embedderBackend(), api::EmbedderBackend::Ollama);
        QCOMPARE(rig.api->embedderModel(), u"mxbai"_s);
        QCOMPARE(rig.api->embedderBaseUrl(), u"http://box:11434"_s);
        // The backend changed, so its change handling followed: no key for Ollama.
        QVERIFY(rig.api->embedderApiKey().isEmpty());
        const pages::GatewayForm gateway = state.gateway()->form();
        // The whole form is compared at once, in field order: enabled, backend URL, API key,
        // inject format, provider, auto-save, timeout, retries. Timeout and retries come from the
        // file's integers as strings.
        QCOMPARE(gateway, (pages::GatewayForm{true, u"http://gpu:8000/v1"_s, u"pk"_s, u"json"_s, u"mistral"_s, false, u"90"_s, u"5"_s}));
        const pages::CloudSyncForm sync = state.cloudSync()->form();
        QVERIFY(sync.enabled && sync.pullEnabled && sync.includeBlocks && !sync.includeGraph && sync.connected);
        // 90 seconds shows as "1": the seconds are turned into whole minutes and the remainder is
        // dropped.
        QCOMPARE(sync.intervalMins, u"1"_s);
        QVERIFY(!sync.remoteUrl.isEmpty()); // the cloud service when the file names none
        QVERIFY(state.lanAccess()->isOn());
        QVERIFY(state.mcpTools()->isOn());
    }

    // The rows cover three cases. With no file, or with a loopback host and the personal profile,
    // both toggles stay off. A backend name whose letter case does not match is ignored.
    void hydrationTableCases_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("fullTools");
        QTest::addColumn<QString>("embedderModel");
        QTest::newRow("no file: defaults") << QByteArray() << false << false << u"BAAI/bge-small-en-v1.5"_s;
        QTest::newRow("loopback host, personal tools") << QByteArray("[server]\nhost = \"127.0.0.1\"\n[mcp]\ntool_profile = \"personal\"\n")
                                                        << false << false << u"BAAI/bge-small-en-v1.5"_s;
        // A backend named in another letter case is not taken: the client's stays, and its fields load.
        QTest::newRow("backend in capitals") << QByteArray("[embeddings]\nbackend = \"OpenAI\"\nfastembed_model = \"fe\"\n") << false
                                             << false << u"fe"_s;
    }
    void hydrationTableCases()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, lan);
        QFETCH(bool, fullTools);
        QFETCH(QString, embedderModel);
        // An empty config writes no file, and since init removed the last one, the state loads its
        // defaults.
        if (!config.isEmpty())
            settingstest::writeConfig(config);
        PageRig rig;
        routeRecords(*rig.peer);
        pages::SettingsState state(rig.env());
        QCoro::waitFor(state.reload());
        QCOMPARE(state.lanAccess()->isOn(), lan);
        QCOMPARE(state.mcpTools()->isOn(), fullTools);
        // Every row expects the client's Fastembed backend, including the row whose file names
        // another backend in capitals.
        QCOMPARE(rig.api->embedderBackend(), api::EmbedderBackend::Fastembed);
        QCOMPARE(rig.api->embedderModel(), embedderModel);
    }

    // The four records load together; a failure at a later appearance clears what an earlier one
    // loaded, and nothing is reported. An engine that is not there fails every one of them.
    void loadsTheFourRecordsAndClearsFailedOnes()
    {
        PageRig rig;
        routeRecords(*rig.peer);
        pages::SettingsState state(rig.env());
        QCoro::waitFor(state.reload());
        QCOMPARE(state.proxyUsage()->calls, 12);
        QCOMPARE(state.materializer()->targets.size(), 1);
        QCOMPARE(state.finetuneStats()->turnsWithFeedback, 3);
        QCOMPARE(state.syncStatus()->state->pushedTotal, 5);
        // The four loads run together, so the order in which they arrive is not fixed; sorting
        // makes the comparison independent of it.
        QStringList targets;
        for (const auto &request : rig.peer->requests())
            targets.append(QString::fromUtf8(request.target));
        targets.sort();
        QCOMPARE(targets, (QStringList{u"/v1/finetune/stats"_s, u"/v1/proxy/usage?window_days=7"_s, u"/v1/settings/materializer"_s,
                                       u"/v1/sync/status"_s}));

        // The second pass answers 500 on all four routes; records from the first pass are cleared,
        // and failure() stays empty because load errors are not reported.
        routeRecords(*rig.peer, 500);
        QCoro::waitFor(state.reload());
        QVERIFY(!state.proxyUsage() && !state.materializer() && !state.finetuneStats() && !state.syncStatus());
        QVERIFY(!state.failure());

        routeRecords(*rig.peer);
        QCoro::waitFor(state.reload());
        QVERIFY(state.proxyUsage());
        // Points the client at a free local port where nothing listens, so every request fails to
        // connect; the records are cleared and nothing is reported, just as for the 500 answers.
        rig.api->setBaseUrl(u"http://127.0.0.1:%1"_s.arg(test::freeLocalPort()));
        QCoro::waitFor(state.reload());
        QVERIFY(!state.proxyUsage() && !state.materializer() && !state.finetuneStats() && !state.syncStatus());
        QVERIFY(!state.failure());
    }

    // Hidden once (the window closed to the tray, the onboarding replayed), the page ends its
    // requests and takes new ones: what the sections do afterwards still reaches the engine.
    void sectionsWorkAfterThePageWasHidden()
    {
        using State = pages::SettingsState;
        // Each case gives its name for failure messages, the method and target of the one request
        // its action must send, the action itself, and a check on the state afterwards.
        struct Case {
            const char *name;
            QByteArray method;
            QByteArray target;
            std::function<QCoro::Task<>(State &)> run;
            std::function<bool(State &)> done;
        };
        // The PUT route echoes its body, so after "Add" the page holds two targets and after
        // "Remove" none. The notes are built from written 2, unchanged 0 and refused 0.
        const QList<Case> cases{
            {"Sync now", "POST", "/v1/sync/now", [](State &s) { return s.cloudSync()->syncNow(); },
             [](State &s) { return s.syncStatus() && s.syncStatus()->state->pushedTotal == 9; }},
            {"Add project folder", "PUT", "/v1/settings/materializer", [](State &s) { return s.projectFiles()->addTarget(u"/q"_s); },
             [](State &s) { return s.materializer() && s.materializer()->targets.size() == 2; }},
            {"Remove", "PUT", "/v1/settings/materializer", [](State &s) { return s.projectFiles()->removeTarget(u"/p"_s); },
             [](State &s) { return s.materializer() && s.materializer()->targets.isEmpty(); }},
            {"Preview", "POST", "/v1/materialize", [](State &s) { return s.projectFiles()->run(true); },
             [](State &s) { return s.projectFiles()->note() == u"Would write 2, unchanged 0, refused 0."_s; }},
            {"Refresh now", "POST", "/v1/materialize", [](State &s) { return s.projectFiles()->run(false); },
             [](State &s) { return s.projectFiles()->note() == u"Wrote 2, unchanged 0, refused 0."_s; }},
        };
        // A fresh rig and state for each case, so request counts and records never carry from one
        // case to the next.
        for (const Case &c : cases) {
            PageRig rig;
            routeRecords(*rig.peer);
            // Shared by two handlers: the status reports 9 pushed only after sync-now has been
            // hit. So "Sync now" passes only if the page reads the status again after the pass.
            auto passes = std::make_shared<int>(0);
            rig.peer->route("POST", "/v1/sync/now", [passes](const test::HttpRequest &) {
                ++*passes;
                return HttpResponse::json("{}");
            });
            rig.peer->route("GET", "/v1/sync/status", [passes](const test::HttpRequest &) {
                return HttpResponse::json(*passes ? R"({"state":{"last_status":"ok","pushed_total":9}})" : syncStatus);
            });
            rig.peer->route("PUT", "/v1/settings/materializer",
                            [](const test::HttpRequest &request) { return HttpResponse::json(request.body); });
            rig.peer->route("POST", "/v1/materialize", HttpResponse::json(R"({"written":2,"unchanged":0,"refused":0})"));
            State state(rig.env());
            // Shows the page, waits for the first load, hides it, shows it again and waits for
            // that load to finish. Clearing the requests then leaves only the action's own
            // requests to count.
            state.shown();
            QTRY_VERIFY(state.materializer());
            state.hidden();
            state.shown();
            QTRY_VERIFY(!state.isLoading());
            rig.peer->clearRequests();

            QCoro::waitFor(c.run(state));
            QVERIFY2(c.done(state), c.name);
            QVERIFY2(!state.cloudSync()->error() && !state.projectFiles()->error(), c.name);
            // The action must send its request exactly once, even though the page was hidden and
            // shown before it ran.
            QCOMPARE(rig.peer->requests(c.method, c.target).size(), 1);
        }
    }

    // A page opened again while a pass that an earlier one started runs shows it running, then
    // reads the legs again when it ends.
    void aPageOpenedAgainFollowsARunningPass()
    {
        PageRig rig;
        routeRecords(*rig.peer);
        // The sync-now answer is delayed by 200 ms, so the pass is still running when the first
        // state is destroyed.
        rig.peer->route("POST", "/v1/sync/now", HttpResponse::json("{}").after(200ms));
        auto first = std::make_unique<pages::SettingsState>(rig.env());
        first->cloudSync()->syncNow();
        // Waits until the request has actually gone out before destroying the first state, so the
        // pass is known to have started.
        QVERIFY(rig.peer->waitForRequests(1));
        first.reset();

        pages::SettingsState again(rig.env());
        // A state built afterwards already reports the pass as running, so whether a pass is
        // running outlives the state that started it.
        QVERIFY(again.cloudSync()->isRunning());
        // Routed only now, so the 11 the state ends up with can only come from a read made after
        // the pass.
        rig.peer->route("GET", "/v1/sync/status", HttpResponse::json(R"({"state":{"last_status":"ok","pushed_total":11}})"));
        QTRY_VERIFY(!again.cloudSync()->isRunning());
        QTRY_VERIFY(again.syncStatus());
        QCOMPARE(again.syncStatus()->state->pushedTotal, 11);
        QVERIFY(rig.actions->notifications.isEmpty()); // a brief pass that worked is not told
    }

    // A load the page abandons (it was destroyed) writes nothing anywhere.
    void abandonedLoadsTouchNothing()
    {
        PageRig rig;
        routeRecords(*rig.peer);
        // Only the status answer is delayed by 300 ms. Waiting for three requests and then
        // deleting the state leaves at least that answer pending, and the 400 ms wait lets it
        // arrive after the deletion.
        rig.peer->route("GET", "/v1/sync/status", HttpResponse::json(syncStatus).after(300ms));
        auto *state = new pages::SettingsState(rig.env());
        auto load = state->reload();
        QVERIFY(rig.peer->waitForRequests(3));
        delete state;
        QTest::qWait(400); // the late answer arrives with no one to take it (ASan watches)
    }

    void connectionActions_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("appliedUrl");
        QTest::addColumn<QString>("appliedToken");
        // An empty URL is applied and stored as the default address, while the token is stored
        // exactly as typed.
        QTest::newRow("empty URL means the default") << QString() << u"t0k"_s << u"http://127.0.0.1:8080"_s << u"t0k"_s;
        // The URL and the stored token stay as typed; the client sends the token trimmed, as it
        // does a token read from the engine's token file.
        QTest::newRow("spaces kept as typed") << u" http://h:1 "_s << u" t\n"_s << u" http://h:1 "_s << u"t"_s;
    }
    void connectionActions()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, appliedUrl);
        QFETCH(QString, appliedToken);
        PageRig rig;
        ManualClock clock;
        // Built directly on a ManualClock scheduler, so the saved notice's reset happens only when
        // the test advances the clock.
        pages::ConnectionSettings connection(rig.env(), clock.scheduler());
        connection.setUrlInput(url);
        // A URL alone is not enough; both saving and copying need a token.
        QVERIFY(!connection.canSave() && !connection.canCopy());
        connection.setTokenInput(token);
        QVERIFY(connection.canSave() && connection.canCopy());
        connection.save();
        QCOMPARE(connection.urlInput(), url);
        QCOMPARE(rig.api->baseUrl(), appliedUrl);
        QCOMPARE(rig.api->adminToken(), appliedToken);
        // The URL preference holds the applied URL, which is the default for an empty input, while
        // the token preference holds the raw typed text.
        QCOMPARE(KeychainStore::getPref(u"olvane.apiURL"_s), std::optional(appliedUrl));
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.adminToken"_s), std::optional(token));
        QVERIFY(connection.isSaved());

        connection.copyToken();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), token);

        // 1600 ms is exactly the reset delay: the saved notice is gone once this much time has
        // passed.
        clock.advance(1600ms);
        QVERIFY(!connection.isSaved());
        // Clear removes the token from the input, the client and the preference, but keeps the URL
        // in all three places.
        connection.clear();
        QVERIFY(connection.tokenInput().isEmpty());
        QVERIFY(rig.api->adminToken().isEmpty());
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.adminToken"_s), std::nullopt);
        QCOMPARE(KeychainStore::getPref(u"olvane.apiURL"_s), std::optional(appliedUrl));
        QCOMPARE(rig.api->baseUrl(), appliedUrl);
        QCOMPARE(connection.urlInput(), url);
        QVERIFY(!connection.isSaved());
        // No reset is left scheduled once the clock has passed the only one.
        QCOMPARE(clock.pendingCount(), 0);
    }

    // Each save schedules its own reset; the first one to come hides the notice.
    void savedNoticeFollowsTheFirstReset()
    {
        // Trace: the first save at 0 ms resets at 1600 ms, and the second save at 1000 ms resets
        // at 2600 ms. At 1599 ms the notice still shows; at 1600 ms the first reset hides it,
        // although the second save is only 600 ms old.
        PageRig rig;
        ManualClock clock;
        pages::ConnectionSettings connection(rig.env(), clock.scheduler());
        connection.setTokenInput(u"t"_s);
        connection.save();
        clock.advance(1000ms);
        connection.save();
        clock.advance(599ms);
        QVERIFY(connection.isSaved());
        clock.advance(1ms);
        QVERIFY(!connection.isSaved());
    }

    // A token the secret store refuses holds for this session only: the card says so and why in
    // place of "Saved", and so does the action's outcome, for a save and for a clear.
    void connectionKeptForThisSessionOnly()
    {
        // Collects every ActionOutcome the connection reports through the rig's actions, so the
        // test can read the latest message and failed flag.
        QList<pages::ActionOutcome> outcomes;
        PageRig rig;
        settingstest::recordOutcomes(rig.actions.get(), outcomes);
        ManualClock clock;
        pages::ConnectionSettings connection(rig.env(), clock.scheduler());
        // A card built on the same connection, so the test checks the texts a user would read as
        // well as the state.
        pages::ConnectionSection card(&connection);
        {
            // While this object lives the secret store refuses the token; its reason() text ends
            // each notice.
            const test::RefusedCredentials refused;
            connection.setTokenInput(u"tok-s"_s);
            connection.save();
            const QString kept = u"The admin token is kept for this session only: %1."_s.arg(test::RefusedCredentials::reason());
            QCOMPARE(connection.sessionOnlyNotice(), std::optional(kept));
            QVERIFY(!connection.isSaved());
            QVERIFY(outcomes.last().failed);
            QCOMPARE(outcomes.last().message, kept);
            QVERIFY(visibleTexts(&card).contains(kept));
            QVERIFY(!visibleTexts(&card).contains(u"Saved"_s));
            // This session goes on with it.
            QCOMPARE(rig.api->adminToken(), u"tok-s"_s);
            // Read back in this process, the preference still returns the token even though the
            // store refused it.
            QCOMPARE(KeychainStore::getPref(api::ApiClient::adminTokenPreferenceKey), std::optional(u"tok-s"_s));

            connection.clear();
            const QString cleared = u"The admin token is cleared for this session only: %1."_s.arg(test::RefusedCredentials::reason());
            QCOMPARE(connection.sessionOnlyNotice(), std::optional(cleared));
            QCOMPARE(outcomes.last().message, cleared);
            QVERIFY(outcomes.last().failed);
            QVERIFY(visibleTexts(&card).contains(cleared));
        }
        // Once the store takes the token, "Saved" is back and the sentence gone.
        connection.setTokenInput(u"tok-s"_s);
        connection.save();
        QVERIFY(connection.isSaved());
        QVERIFY(!connection.sessionOnlyNotice());
        QVERIFY(!outcomes.last().failed);
        QVERIFY(visibleTexts(&card).contains(u"Saved"_s));
        // The label texts are joined with spaces, so the phrase is caught even if it is split
        // across labels.
        QVERIFY(!visibleTexts(&card).join(u' ').contains(u"for this session only"_s));
    }

    // The whole way from a keyring the user did not unlock (the Secret Service answers
    // IsLocked) to the card: the token is kept for this session only because the keyring is locked.
    void aLockedKeyringIsNamed()
    {
        test::SecretServiceStandIn service;
        QVERIFY2(service.start(true), "the Secret Service stand-in did not start");
        // The session bus address and secret backend are pointed at the service, and
        // resetForTesting makes KeychainStore pick them up. The scope guard restores the bus, sets
        // the backend back to "file" and resets again, even if a check fails.
        const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", service.address());
        qputenv("OLVANE_SECRET_BACKEND", "secret-service");
        KeychainStore::resetForTesting();
        const auto restore = qScopeGuard([&savedBus] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
            qputenv("OLVANE_SECRET_BACKEND", "file");
            KeychainStore::resetForTesting();
        });

        PageRig rig;
        // Uses the real main-loop scheduler, since no timing is checked here.
        pages::ConnectionSettings connection(rig.env(), pages::mainLoopScheduler());
        connection.setTokenInput(u"tok-locked"_s);
        connection.save();
        QCOMPARE(connection.sessionOnlyNotice(), std::optional(u"The admin token is kept for this session only: the keyring is locked."_s));
        // The locked keyring holds no items afterwards: nothing was written to it.
        QCOMPARE(service.items(), QJsonObject());
    }

    // Revealing and hiding the token around an edit changes only its visibility, never the typed
    // text.
    void revealKeepsTheTypedToken()
    {
        PageRig rig;
        pages::ConnectionSettings connection(rig.env(), pages::mainLoopScheduler());
        connection.toggleReveal();
        connection.setTokenInput(u"abc"_s);
        connection.toggleReveal();
        QVERIFY(!connection.tokenRevealed());
        QCOMPARE(connection.tokenInput(), u"abc"_s);
    }
};

// QTEST_MAIN supplies main() and the application object that the clipboard and widgets in these
// tests need.
QTEST_MAIN(SettingsStateTest)
#include "tst_settingsstate.moc"
