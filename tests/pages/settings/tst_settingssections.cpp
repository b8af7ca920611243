/*
 * Tests each settings section on its own: AssistantLlmSettings, WebAccessSettings, DangerZoneState
 * and AboutSection are built directly on a PageRig's environment or on a bare ApiClient, then
 * driven through their state methods and through the section widgets. Stored preferences are read
 * and written through KeychainStore, and PreferenceNotifier reports which keys a save writes. The
 * web access tests read the oauth table back from the config file converted to JSON. The timed
 * Saved flags are checked with ManualClock, so no real waiting is needed. init removes the config
 * file before every test so a table written by one test does not reach the next.
 */
#include "SettingsFixture.h"
#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "engine/KeychainStore.h"
#include "engine/PreferenceFlags.h"
#include "engine/PreferenceNotifier.h"
#include "pages/PageFakes.h"
#include "pages/ShownTexts.h"
#include "pages/environment/EngineAdapters.h"
#include "pages/settings/AssistantLlmSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/SettingsSections.h"
#include "pages/settings/WebAccessSettings.h"
#include "support/RefusedCredentials.h"
#include "support/UndeletableFile.h"
#include "ui/Buttons.h"
#include "ui/UiResources.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using api::LlmProvider;
using engine::KeychainStore;
using pagetest::PageRig;
using settingstest::ManualClock;
using test::HttpResponse;

namespace {

// Default base URLs that a provider switch fills in when the draft still holds another provider's
// defaults.
const QString openAiUrl = u"https://api.openai.com/v1"_s;
const QString anthropicUrl = u"https://api.anthropic.com/v1"_s;
const QString ollamaUrl = u"http://127.0.0.1:11434/v1"_s;

// Converts the config file with tomlFileAsJson and returns its oauth table, or an empty object
// when the table is absent.
QJsonObject oauthTable()
{
    return QJsonDocument::fromJson(test::tomlFileAsJson(settingstest::configPath())).object().value(u"oauth"_s).toObject();
}

} // namespace

class SettingsSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        settingstest::temporaryHome();
        ui::initResources();
    }
    // Each test starts with no config file.
    void init() { settingstest::removeConfig(); }

    // ---- Assistant LLM ----

    void providerChange_data()
    {
        // Columns: the client's starting provider, model and base URL; the provider chosen; and
        // the draft's expected model and base URL after the switch.
        QTest::addColumn<LlmProvider>("from");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<LlmProvider>("to");
        QTest::addColumn<QString>("expectedModel");
        QTest::addColumn<QString>("expectedBaseUrl");
        QTest::newRow("auto to openai") << LlmProvider::Auto << u"auto"_s << QString() << LlmProvider::OpenAi << u"gpt-4o-mini"_s
                                        << openAiUrl;
        // Another provider's defaults follow the switch, so the key never goes to the old provider.
        QTest::newRow("openai defaults to anthropic") << LlmProvider::OpenAi << u"gpt-4o-mini"_s << openAiUrl << LlmProvider::Anthropic
                                                      << u"claude-sonnet-4-5"_s << anthropicUrl;
        // A model and base URL that are not the old provider's defaults count as the user's own
        // choices and survive the switch.
        QTest::newRow("user's choices stay") << LlmProvider::OpenAi << u"gpt-4.1"_s << u"https://proxy.corp/v1"_s
                                             << LlmProvider::Anthropic << u"gpt-4.1"_s << u"https://proxy.corp/v1"_s;
        // An empty model counts as unset and takes the new provider's default.
        QTest::newRow("empty to ollama") << LlmProvider::Auto << QString() << QString() << LlmProvider::Ollama << u"llama3.2:3b"_s
                                         << ollamaUrl;
        // Only lower-case auto is the automatic placeholder; AUTO is kept as a real model name.
        QTest::newRow("AUTO is a model name") << LlmProvider::Auto << u"AUTO"_s << QString() << LlmProvider::Ollama << u"AUTO"_s
                                              << ollamaUrl;
        // Switching back to Auto sets the model to auto and clears the base URL.
        QTest::newRow("back to auto") << LlmProvider::Ollama << u"llama3.2:3b"_s << ollamaUrl << LlmProvider::Auto << u"auto"_s
                                      << QString();
    }
    void providerChange()
    {
        QFETCH(LlmProvider, from);
        QFETCH(QString, model);
        QFETCH(QString, baseUrl);
        QFETCH(LlmProvider, to);
        QFETCH(QString, expectedModel);
        QFETCH(QString, expectedBaseUrl);
        // A bare client with no rig: no HTTP is involved, because chooseProvider only edits the
        // draft.
        api::ApiClient client;
        client.setLlmProvider(from);
        client.setLlmModel(model);
        client.setLlmBaseUrl(baseUrl);
        // The API key must survive every switch unchanged.
        client.setLlmApiKey(u"sk-keep"_s);
        pages::AssistantLlmSettings settings(pages::PageEnvironment{&client}, pages::mainLoopScheduler());
        settings.chooseProvider(to);
        // values() returns the draft, not what the client holds.
        const api::LlmSettings shown = settings.values();
        QCOMPARE(shown.provider, to);
        QCOMPARE(shown.model, expectedModel);
        QCOMPARE(shown.baseUrl, expectedBaseUrl);
        QCOMPARE(shown.apiKey, u"sk-keep"_s);
        // A choice is a draft until it is saved.
        QCOMPARE(client.llmProvider(), from);
        QCOMPARE(client.llmModel(), model);
    }

    void rowsShownPerProvider()
    {
        api::ApiClient client;
        pages::AssistantLlmSettings settings(pages::PageEnvironment{&client}, pages::mainLoopScheduler());
        pages::AssistantLlmSection section(&settings);
        section.show();
        // For each provider: whether the key field shows, whether the model, base URL and reset
        // controls show, and the key's placeholder.
        struct Row {
            LlmProvider provider;
            bool key;
            bool model;
            QString keyPlaceholder;
        };
        // Auto hides every field, Ollama shows model and base URL but no key, and the other two
        // show all of them.
        for (const Row &row : {Row{LlmProvider::Auto, false, false, {}}, Row{LlmProvider::OpenAi, true, true, u"sk-…"_s},
                               Row{LlmProvider::Anthropic, true, true, u"key"_s}, Row{LlmProvider::Ollama, false, true, {}}}) {
            settings.chooseProvider(row.provider);
            QCOMPARE(settings.showsKey(), row.key);
            QCOMPARE(settings.showsModelAndBaseUrl(), row.model);
            // The widgets' visibility must agree with the state's flags; field captions are the
            // inputs' upper-case accessible names.
            QCOMPARE(visibleFieldNames(&section).contains(u"API KEY"_s), row.key);
            QCOMPARE(visibleFieldNames(&section).contains(u"MODEL"_s), row.model);
            QCOMPARE(visibleFieldNames(&section).contains(u"BASE URL"_s), row.model);
            QCOMPARE(visibleButtons(&section).contains(u"Reset to defaults"_s), row.model);
            // The placeholder is checked only when the key field is shown.
            if (row.key)
                QCOMPARE(settings.keyPlaceholder(), row.keyPlaceholder);
        }
    }

    void resetAndSave()
    {
        // Stale stored values that the save must overwrite or remove.
        KeychainStore::setPref(u"olvane.llmBaseURL"_s, u"stale"_s);
        KeychainStore::setPref(u"olvane.secret.transcriptionApiKey"_s, u"stale"_s);
        PageRig rig;
        api::ApiClient &client = *rig.api;
        ManualClock clock;
        pages::AssistantLlmSettings settings(rig.env(), clock.scheduler());
        settings.chooseProvider(LlmProvider::OpenAi);
        settings.setModel(u"custom"_s);
        settings.setApiKey(u"sk-1"_s);
        settings.chooseProvider(LlmProvider::Anthropic);
        // The custom model typed under the first provider is a user's choice, so it stays after
        // the switch.
        QCOMPARE(settings.values().model, u"custom"_s);
        // resetToDefaults puts back the current provider's model and base URL but keeps the typed
        // key.
        settings.resetToDefaults();
        QCOMPARE(settings.values().model, u"claude-sonnet-4-5"_s);
        QCOMPARE(settings.values().baseUrl, anthropicUrl);
        QCOMPARE(settings.values().apiKey, u"sk-1"_s);

        // An empty base URL is saved by removing that preference, as checked below.
        settings.setBaseUrl(QString());
        // Fields the section does not edit are saved as the client holds them.
        client.setTranscriptionEnabled(true);
        QStringList written;
        // Records the keys in the order the save writes them.
        auto connection = connect(engine::PreferenceNotifier::instance(), &engine::PreferenceNotifier::changed, this,
                                  [&written](const QString &key) { written.append(key); });
        settings.save();
        disconnect(connection);
        // Save writes seven keys in this fixed order, including the transcription and web search
        // preferences this section does not edit.
        QCOMPARE(written, (QStringList{u"olvane.llmProvider"_s, u"olvane.llmModel"_s, u"olvane.secret.llmApiKey"_s,
                                       u"olvane.llmBaseURL"_s, u"olvane.transcriptionEnabled"_s,
                                       u"olvane.secret.transcriptionApiKey"_s, u"olvane.assistantWebSearchEnabled"_s}));
        QCOMPARE(KeychainStore::getPref(u"olvane.llmProvider"_s), std::optional(u"anthropic"_s));
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.llmApiKey"_s), std::optional(u"sk-1"_s));
        QCOMPARE(KeychainStore::getPref(u"olvane.llmBaseURL"_s), std::nullopt); // empty removes the key
        // The client holds no transcription key, so the stale stored one is removed.
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.transcriptionApiKey"_s), std::nullopt);
        // A true flag is stored as the text on.
        QCOMPARE(KeychainStore::getPref(u"olvane.transcriptionEnabled"_s), std::optional(u"on"_s));
        QCOMPARE(client.llmModel(), u"claude-sonnet-4-5"_s);
        QCOMPARE(client.llmApiKey(), u"sk-1"_s);
        QVERIFY(settings.isSaved());
        QVERIFY(settings.warning().isEmpty());
        // The Saved flag is cleared by a timer on the injected scheduler: still set right after
        // saving, gone once the manual clock moves 1600 ms.
        clock.advance(1600ms);
        QVERIFY(!settings.isSaved());
    }

    // Typed values wait for Save: until then the client (what the assistant's next request uses)
    // and the stored preferences keep theirs.
    void typingWaitsForSave()
    {
        KeychainStore::setPref(u"olvane.llmProvider"_s, u"openai"_s);
        KeychainStore::setPref(u"olvane.llmModel"_s, u"stored-model"_s);
        KeychainStore::setPref(u"olvane.secret.llmApiKey"_s, u"sk-stored"_s);
        PageRig rig;
        api::ApiClient &client = *rig.api;
        // loadLlmConfig copies the stored preferences into the client before the settings read
        // them.
        client.loadLlmConfig();
        ManualClock clock;
        pages::AssistantLlmSettings settings(rig.env(), clock.scheduler());
        pages::AssistantLlmSection section(&settings);
        section.show();

        // What was typed before the page was left is gone when it shows again.
        QTest::keyClicks(field(&section, u"MODEL"_s), u"-left"_s);
        // hydrate reloads the draft from the client, which drops the typed suffix.
        settings.hydrate();
        QCOMPARE(field(&section, u"MODEL"_s)->text(), u"stored-model"_s);

        // Typed text changes only the draft; the client and the stored preferences keep their
        // values until Save.
        QTest::keyClicks(field(&section, u"MODEL"_s), u"-typed"_s);
        QTest::keyClicks(field(&section, u"API KEY"_s), u"-typed"_s);
        QCOMPARE(field(&section, u"MODEL"_s)->text(), u"stored-model-typed"_s);
        QCOMPARE(client.llmModel(), u"stored-model"_s);
        QCOMPARE(client.llmApiKey(), u"sk-stored"_s);
        QCOMPARE(KeychainStore::getPref(u"olvane.llmModel"_s), u"stored-model"_s);

        // The Save button commits the draft to both the client and the keychain.
        findButton(&section, u"Save LLM"_s)->click();
        QCOMPARE(client.llmModel(), u"stored-model-typed"_s);
        QCOMPARE(client.llmApiKey(), u"sk-stored-typed"_s);
        QCOMPARE(KeychainStore::getPref(u"olvane.llmModel"_s), u"stored-model-typed"_s);
        QCOMPARE(KeychainStore::getPref(u"olvane.secret.llmApiKey"_s), u"sk-stored-typed"_s);
        QVERIFY(pagetest::shownTexts(&section).contains(u"Saved"_s));
    }

    // A key the keyring refuses is kept for this session only: the section says so where "Saved"
    // would be, and the action ends with that sentence.
    void aRefusedKeyIsNotReportedAsSaved()
    {
        PageRig rig;
        // With this provider the key field is shown.
        rig.api->setLlmProvider(LlmProvider::OpenAi);
        ManualClock clock;
        pages::AssistantLlmSettings settings(rig.env(), clock.scheduler());
        pages::AssistantLlmSection section(&settings);
        section.show();
        std::optional<pages::ActionOutcome> ended;
        // Keeps the outcome of the last finished action reported by the action context.
        connect(rig.actions.get(), &pages::ActionContext::finished, this,
                [&ended](const QString &, const pages::ActionOutcome &outcome) { ended = outcome; });

        // While this object is in scope the test expects the keyring to refuse the secret.
        test::RefusedCredentials refused;
        QTest::keyClicks(field(&section, u"API KEY"_s), u"sk-new"_s);
        findButton(&section, u"Save LLM"_s)->click();
        QVERIFY(ended);
        QVERIFY(ended->failed);
        QCOMPARE(ended->message, test::RefusedCredentials::notice());
        const QStringList shown = pagetest::shownTexts(&section);
        QVERIFY2(shown.contains(test::RefusedCredentials::notice()), qPrintable(shown.join(u" | "_s)));
        QVERIFY(!shown.contains(u"Saved"_s));
        // The refused key is still used by the client for this session.
        QCOMPARE(rig.api->llmApiKey(), u"sk-new"_s);
        // The notice stays once the time that clears Saved has passed.
        clock.advance(1600ms);
        QVERIFY(pagetest::shownTexts(&section).contains(test::RefusedCredentials::notice()));
    }

    // ---- Web access ----

    void warnings_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("warning");
        const QString local = u"This looks like a local address. Web assistants connect from the cloud and cannot reach localhost — "
                              u"use the public tunnel/proxy URL."_s;
        const QString none = u"No public URL set — web assistants can only connect if a reverse proxy supplies X-Forwarded-* headers."_s;
        // With web access off there is no warning, whatever the issuer.
        QTest::newRow("off, local") << false << u"http://127.0.0.1:8080"_s << QString();
        QTest::newRow("off, empty") << false << QString() << QString();
        // An issuer of only spaces and tabs counts as empty and gets the no-public-URL warning.
        QTest::newRow("spaces only") << true << u" \t "_s << none;
        QTest::newRow("loopback") << true << u"http://127.0.0.1:8080"_s << local;
        // localhost anywhere in the address counts as local, and the match is case-sensitive, as
        // the capitals row shows.
        QTest::newRow("localhost inside") << true << u"https://my.localhost.dev"_s << local;
        QTest::newRow("any address") << true << u"http://0.0.0.0"_s << local;
        QTest::newRow("capitals are not local") << true << u"http://LOCALHOST:8080"_s << QString();
        QTest::newRow("public") << true << u"https://x.trycloudflare.com"_s << QString();
    }
    void warnings()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, issuer);
        QFETCH(QString, warning);
        // An empty environment is enough, because the warning depends only on the enabled flag and
        // the issuer.
        pages::WebAccessSettings settings({}, pages::mainLoopScheduler());
        settings.setEnabled(enabled);
        settings.setIssuer(issuer);
        // value_or maps "no warning" to an empty string, matching the empty expected rows.
        QCOMPARE(settings.warning().value_or(QString()), warning);
    }

    void saveWritesTheTableAndRestarts()
    {
        // An existing oauth table whose other keys must survive the rewrite; the comment line
        // inside it is not kept.
        settingstest::writeConfig("[server]\nport = 8080\n\n[oauth]\nenabled = false\naccess_token_ttl_secs = 7200\ncode_ttl_secs = 60\n"
                                  "signing_key_seed_base64 = \"c2VlZA==\"\nconsent_url = \"https://c\"\n# dropped\n");
        PageRig rig;
        ManualClock clock;
        pages::WebAccessSettings settings(rig.env(), clock.scheduler());
        settings.hydrate();
        settings.setEnabled(true);
        // Surrounding whitespace is trimmed, and the quote and backslash must be escaped in the
        // TOML so that reading back gives the same characters.
        settings.setIssuer(u"  https://tunnel.example/a\"b\\c/ \t"_s);
        settings.save();
        QVERIFY(!settings.error());
        // A successful save asks the engine to restart exactly once.
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
        const QJsonObject oauth = oauthTable();
        QCOMPARE(oauth.value(u"enabled"_s).toBool(), true);
        QCOMPARE(oauth.value(u"issuer"_s).toString(), u"https://tunnel.example/a\"b\\c/"_s);
        QCOMPARE(oauth.value(u"access_token_ttl_secs"_s).toInt(), 7200);
        QCOMPARE(oauth.value(u"code_ttl_secs"_s).toInt(), 60);
        QCOMPARE(oauth.value(u"signing_key_seed_base64"_s).toString(), u"c2VlZA=="_s);
        QCOMPARE(oauth.value(u"consent_url"_s).toString(), u"https://c"_s);
        QVERIFY(settings.isSaved());
        // The web access Saved flag lasts exactly 2400 ms: still set at 2399 ms, cleared at 2400
        // ms.
        clock.advance(2399ms);
        QVERIFY(settings.isSaved());
        clock.advance(1ms);
        QVERIFY(!settings.isSaved());
    }

    void saveAppendsAMissingTable()
    {
        // A config with no oauth table, so the save must append one.
        settingstest::writeConfig("[server]\nport = 8080\n");
        PageRig rig;
        pages::WebAccessSettings settings(rig.env(), pages::mainLoopScheduler());
        settings.setIssuer(u"https://t.example"_s);
        settings.save();
        const QJsonObject oauth = oauthTable();
        // toBool(true) and toString("absent") make an absent key fail these checks, so each
        // default must be written: disabled, 3600 and 600 second lifetimes, and an empty seed.
        QCOMPARE(oauth.value(u"enabled"_s).toBool(true), false);
        QCOMPARE(oauth.value(u"access_token_ttl_secs"_s).toInt(), 3600);
        QCOMPARE(oauth.value(u"code_ttl_secs"_s).toInt(), 600);
        QCOMPARE(oauth.value(u"signing_key_seed_base64"_s).toString(u"absent"_s), QString());
        const QJsonObject all = QJsonDocument::fromJson(test::tomlFileAsJson(settingstest::configPath())).object();
        // The server table is left as it was.
        QCOMPARE(all.value(u"server"_s).toObject().value(u"port"_s).toInt(), 8080);
    }

    // An unwritable file: the error line, the edits kept, no restart; reloading keeps the error.
    void failedSaveKeepsEditsAndRestartsNothing()
    {
        // A plain file replaces the data folder, so the config file cannot be created.
        const QString folder = QFileInfo(settingstest::configPath()).absolutePath();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
        blocker.close();
        PageRig rig;
        pages::WebAccessSettings settings(rig.env(), pages::mainLoopScheduler());
        settings.setEnabled(true);
        settings.setIssuer(u"https://typed"_s);
        settings.save();
        // Removing the blocker lets the later hydrate find no config instead of the blocking file.
        QFile::remove(folder);
        QCOMPARE(settings.error(), std::optional(u"Cannot write "_s + settingstest::configPath()));
        QVERIFY(!settings.isSaved());
        QVERIFY(rig.engine->asked.isEmpty());
        QCOMPARE(settings.issuer(), u"https://typed"_s);
        QVERIFY(settings.enabled());
        // hydrate resets the edits to what the file holds, here nothing, but the save error stays
        // shown.
        settings.hydrate();
        QVERIFY(!settings.enabled());
        QVERIFY(settings.issuer().isEmpty());
        QVERIFY(settings.error());
    }

    // ---- Danger zone ----

    void confirmationWord()
    {
        pages::DangerZoneState zone({});
        // The word must match exactly: wrong case, surrounding spaces or empty text never arms the
        // wipe.
        for (const QString &text : {u"delete"_s, u"Delete"_s, u" DELETE"_s, u"DELETE "_s, QString()}) {
            zone.setConfirmText(text);
            QVERIFY2(!zone.canWipe(), qPrintable(text));
        }
        zone.setConfirmText(u"DELETE"_s);
        QVERIFY(zone.canWipe());
    }

    void wipeOutcomes_data()
    {
        // A status of 0 means no server is listening, an empty statusLine means the wipe must
        // fail, and an errorLine of ? accepts any error text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("success") << 200 << QByteArray(R"({"rows_removed":1234})") << u"Erased — 1234 rows removed"_s << QString();
        QTest::newRow("nothing to remove") << 200 << QByteArray(R"({"rows_removed":0})") << u"Erased — 0 rows removed"_s << QString();
        QTest::newRow("server error") << 500 << QByteArray("boom") << QString() << u"HTTP 500: boom"_s;
        // A 200 reply without rows_removed counts as a failure.
        QTest::newRow("no count") << 200 << QByteArray("{}") << QString() << u"?"_s;
        QTest::newRow("not running") << 0 << QByteArray() << QString() << u"Can't reach the Olvane server."_s;
    }
    void wipeOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, statusLine);
        QFETCH(QString, errorLine);
        PageRig rig;
        // Three items queued in the outbox; only a successful wipe drops them.
        rig.outbox->set(3, false);
        if (status == 0)
            rig.api->setBaseUrl(u"http://127.0.0.1:%1"_s.arg(test::freeLocalPort()));
        // The reply is delayed 50 ms so the in-progress state can be seen before the wipe ends.
        rig.peer->route("POST", "/admin/wipe", HttpResponse::json(body, status).after(50ms));
        pages::DangerZoneState zone(rig.env());
        pages::DangerZoneSection section(&zone);
        zone.setConfirmText(u"DELETE"_s);
        // The task is only stored here, not awaited, yet the zone must already report wiping: the
        // guard is off and the button reads Erasing… and is disabled.
        auto wipe = zone.wipeAll();
        QVERIFY(zone.isWiping() && !zone.canWipe());
        auto *erase = findButton(&section, u"Erasing…"_s);
        QVERIFY(erase && !erase->isEnabled());
        QCoro::waitFor(std::move(wipe));
        QVERIFY(!zone.isWiping());
        if (status != 0) {
            // The wipe is sent as a POST with no body and no Content-Type header.
            const test::HttpRequest sent = rig.peer->lastRequest();
            QCOMPARE(sent.method, QByteArray("POST"));
            QVERIFY(sent.body.isEmpty());
            QVERIFY(!sent.hasHeader("Content-Type"));
        }
        const bool succeeded = !statusLine.isEmpty();
        QCOMPARE(zone.status().value_or(QString()), statusLine);
        if (errorLine != u"?"_s)
            QCOMPARE(zone.error().value_or(QString()), errorLine);
        QCOMPARE(zone.error().has_value(), !succeeded);
        // Success clears the confirmation, so another wipe needs the word typed again; failure
        // leaves it armed.
        QCOMPARE(zone.confirmText(), succeeded ? QString() : u"DELETE"_s);
        QCOMPARE(zone.canWipe(), !succeeded);
        QCOMPARE(rig.outbox->drops, succeeded ? 1 : 0);
        QCOMPARE(rig.outbox->queued, succeeded ? 0 : 3);
    }

    // Leaving the page does not stop a wipe, and its success still empties the outbox.
    void wipeOutlivesThePage()
    {
        PageRig rig;
        rig.outbox->set(2, false);
        // A 150 ms delay keeps the request in flight when the state is deleted.
        rig.peer->route("POST", "/admin/wipe", HttpResponse::json(R"({"rows_removed":5})").after(150ms));
        auto *zone = new pages::DangerZoneState(rig.env());
        zone->setConfirmText(u"DELETE"_s);
        auto wipe = zone->wipeAll();
        // Waits until the peer has received the request before deleting the state that started it.
        QVERIFY(rig.peer->waitForRequests(1));
        delete zone;
        QCoro::waitFor(std::move(wipe));
        QCOMPARE(rig.outbox->drops, 1);
    }

    // The engine's data went, so the wipe succeeded; the erased conversations the outbox could not
    // take off the disk are said with it, on the page and in the outcome the tray tells.
    void wipeSaysWhichErasedConversationsStayOnDisk()
    {
        PageRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ingest_outbox.json"_s);
        api::IngestOutbox queue(rig.api.get(), path);
        // The ingest endpoint answers 503, so both submissions stay queued in the outbox file.
        rig.peer->route("POST", "/v1/ingest/conversation", HttpResponse::text("busy", 503));
        QCoro::waitFor(queue.submit(u"first"_s, u"one"_s, u"s"_s));
        QCoro::waitFor(queue.submit(u"second"_s, u"two"_s, u"s"_s));
        pages::EngineOutbox outbox(&queue);
        pages::PageEnvironment env = rig.env();
        env.outbox = &outbox;
        // Keeps the outbox file from being deleted; the test is skipped where the file system
        // cannot do that.
        const test::UndeletableFile kept(path);
        if (!kept.holds())
            QSKIP("this file system cannot keep a file from being deleted");
        rig.peer->route("POST", "/admin/wipe", HttpResponse::json(R"({"rows_removed":5})"));
        pages::DangerZoneState zone(env);
        zone.setConfirmText(u"DELETE"_s);
        QSignalSpy ended(rig.actions.get(), &pages::ActionContext::finished);

        QCoro::waitFor(zone.wipeAll());
        QVERIFY(queue.pending().isEmpty());
        // erasedLeftover names the count and the file; the zone's status and the action outcome
        // both append it after the row count.
        const QString leftover = queue.erasedLeftover();
        QVERIFY2(leftover.startsWith(u"2 erased conversations are still in "_s + path + u": "_s), qPrintable(leftover));
        QCOMPARE(zone.status(), std::optional(u"Erased — 5 rows removed. "_s + leftover));
        QVERIFY(!zone.error());
        QCOMPARE(ended.size(), 1);
        // Argument 1 of the finished signal is the outcome.
        const auto outcome = ended.first().at(1).value<pages::ActionOutcome>();
        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.message, u"Erased the engine's data — 5 rows removed. "_s + leftover);
    }

    // ---- About ----

    void showOnboardingAgainStoresFalse()
    {
        // Both flags start true; only onboarding.done must become false.
        QSettings().setValue(u"zel.onboarding.done"_s, true);
        QSettings().setValue(u"zel.hasEverLaunched"_s, true);
        PageRig rig;
        pages::AboutSection about(rig.actions.get());
        findButton(&about, u"Show onboarding again"_s)->click();
        QVERIFY(QSettings().contains(u"zel.onboarding.done"_s));
        QCOMPARE(QSettings().value(u"zel.onboarding.done"_s).toBool(), false);
        QCOMPARE(QSettings().value(u"zel.hasEverLaunched"_s).toBool(), true);
        // Asking for onboarding again sends no HTTP request.
        QCOMPARE(rig.peer->requestCount(), 0);
    }

private:
    // Returns the first ZelButton with exactly this text, or nullptr.
    static ui::ZelButton *findButton(QWidget *root, const QString &text)
    {
        for (auto *button : root->findChildren<ui::ZelButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // Texts of buttons visible relative to root, so hidden ones are left out.
    static QStringList visibleButtons(QWidget *root)
    {
        QStringList texts;
        for (auto *button : root->findChildren<ui::ZelButton *>())
            if (button->isVisibleTo(root))
                texts.append(button->text());
        return texts;
    }
    // The text input under that caption.
    static QLineEdit *field(QWidget *root, const QString &caption)
    {
        // Returns the first input whose accessible name equals the caption, or nullptr.
        for (auto *edit : root->findChildren<QLineEdit *>())
            if (edit->accessibleName() == caption)
                return edit;
        return nullptr;
    }
    // Accessible names of the visible text inputs (each named by its caption).
    static QStringList visibleFieldNames(QWidget *root)
    {
        QStringList names;
        // Only inputs visible relative to root are listed.
        for (auto *edit : root->findChildren<QLineEdit *>())
            if (edit->isVisibleTo(root))
                names.append(edit->accessibleName());
        return names;
    }
};

QTEST_MAIN(SettingsSectionsTest)
#include "tst_settingssections.moc"
