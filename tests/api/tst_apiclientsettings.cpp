/*
 * Tests how ApiClient loads and persists its model, transcription, web-search and embedder
 * settings through KeychainStore, keeping secret keys out of the plain preferences file. The init
 * slot empties the store and clears the application-id override before each test. The data-driven
 * load test writes store entries, loads a fresh client and compares only the fields a row names in
 * a snapshot of every field. The other tests cover a save-and-reload round trip, drafts layered
 * over a client, values derived from the provider, and how often change signals fire.
 */
#include "api/ApiClient.h"

#include "engine/BuildFlavour.h"
#include "engine/KeychainStore.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace olvane::api;
using olvane::engine::KeychainStore;

namespace {

using Prefs = QMap<QString, QString>;

// Every settings field as "name=value", so a row can name just the fields it cares about.
QMap<QString, QString> snapshot(const ApiClient &api)
{
    // Booleans become "true" or "false" and enums their raw values, so every field compares as
    // text.
    return {
        {QStringLiteral("llmProvider"), rawValue(api.llmProvider())},
        {QStringLiteral("llmModel"), api.llmModel()},
        {QStringLiteral("llmApiKey"), api.llmApiKey()},
        {QStringLiteral("llmBaseUrl"), api.llmBaseUrl()},
        {QStringLiteral("transcriptionEnabled"), api.transcriptionEnabled() ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("transcriptionApiKey"), api.transcriptionApiKey()},
        {QStringLiteral("webSearchEnabled"), api.webSearchEnabled() ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("embedderBackend"), rawValue(api.embedderBackend())},
        {QStringLiteral("embedderModel"), api.embedderModel()},
        {QStringLiteral("embedderApiKey"), api.embedderApiKey()},
        {QStringLiteral("embedderBaseUrl"), api.embedderBaseUrl()},
    };
}

// What a client holds when nothing is stored under the plain application id; only the "nothing
// stored" row checks all eleven fields against it.
const Prefs noPrefsLoaded{
    {QStringLiteral("llmProvider"), QStringLiteral("auto")},
    {QStringLiteral("llmModel"), QStringLiteral("auto")},
    {QStringLiteral("llmApiKey"), QString()},
    {QStringLiteral("llmBaseUrl"), QString()},
    {QStringLiteral("transcriptionEnabled"), QStringLiteral("true")},
    {QStringLiteral("transcriptionApiKey"), QString()},
    {QStringLiteral("webSearchEnabled"), QStringLiteral("false")},
    {QStringLiteral("embedderBackend"), QStringLiteral("fastembed")},
    {QStringLiteral("embedderModel"), QStringLiteral("BAAI/bge-small-en-v1.5")},
    {QStringLiteral("embedderApiKey"), QString()},
    {QStringLiteral("embedderBaseUrl"), QString()},
};

} // namespace

class ApiClientSettingsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    // The snapshot reads fields from both halves, so both loads run before it is taken.
    static void load(ApiClient &api)
    {
        api.loadLlmConfig();
        api.loadEmbedderConfig();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // User folders go to the temporary directory so no test touches the real home.
        olvane::test::useTemporaryUserFolders(m_home.path());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Olvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Olvane"));
        // The secret backend is chosen by environment variable, set before any client or store
        // reads it.
        qputenv("OLVANE_SECRET_BACKEND", "file");
    }

    void init()
    {
        // Preferences and store state from the last test must go, or a stored value would leak
        // into the next row.
        QSettings().clear();
        KeychainStore::resetForTesting();
        for (const QString &key : {QStringLiteral("olvane.secret.llmApiKey"), QStringLiteral("olvane.secret.transcriptionApiKey"),
                                   QStringLiteral("olvane.secret.embedderApiKey")})
            KeychainStore::setPref(key, QString());
        // nullopt drops the override so each row sets its own application id.
        olvane::engine::setApplicationIdForTesting(std::nullopt);
    }

    void load_data()
    {
        // Stored keys carry the store's "olvane." names, while expected keys use the snapshot's
        // field names.
        QTest::addColumn<Prefs>("stored");
        QTest::addColumn<QString>("applicationId");
        QTest::addColumn<Prefs>("expected");

        const QString plain = QStringLiteral("org.olvane.desktop");
        QTest::newRow("nothing stored") << Prefs{} << plain << noPrefsLoaded;
        // The only row with another application id: there transcription defaults to off.
        QTest::newRow("enterprise build: transcription off")
            << Prefs{} << QStringLiteral("org.olvane.desktop.enterprise") << Prefs{{QStringLiteral("transcriptionEnabled"), QStringLiteral("false")}};
        // A recognised provider brings its own model and base URL when neither is stored.
        QTest::newRow("anthropic takes its defaults")
            << Prefs{{QStringLiteral("olvane.llmProvider"), QStringLiteral("anthropic")}} << plain
            << Prefs{{QStringLiteral("llmProvider"), QStringLiteral("anthropic")},
                     {QStringLiteral("llmModel"), QStringLiteral("claude-sonnet-4-5")},
                     {QStringLiteral("llmBaseUrl"), QStringLiteral("https://api.anthropic.com/v1")}};
        // Provider names compare case-sensitively, so this one falls back to auto with the auto
        // model and no base URL.
        QTest::newRow("provider in other letter case is not recognised")
            << Prefs{{QStringLiteral("olvane.llmProvider"), QStringLiteral("Anthropic")}} << plain
            << Prefs{{QStringLiteral("llmProvider"), QStringLiteral("auto")}, {QStringLiteral("llmModel"), QStringLiteral("auto")},
                     {QStringLiteral("llmBaseUrl"), QString()}};
        // A stored model survives while the missing base URL takes the provider's default.
        QTest::newRow("stored model kept, base URL defaulted")
            << Prefs{{QStringLiteral("olvane.llmProvider"), QStringLiteral("ollama")}, {QStringLiteral("olvane.llmModel"), QStringLiteral("qwen")}}
            << plain
            << Prefs{{QStringLiteral("llmModel"), QStringLiteral("qwen")}, {QStringLiteral("llmBaseUrl"), QStringLiteral("http://127.0.0.1:11434/v1")}};
        // "On" counts as off; also, web search is stored under a key named differently from the
        // field.
        QTest::newRow("switches are on only for exactly \"on\"")
            << Prefs{{QStringLiteral("olvane.transcriptionEnabled"), QStringLiteral("On")},
                     {QStringLiteral("olvane.assistantWebSearchEnabled"), QStringLiteral("on")}}
            << plain << Prefs{{QStringLiteral("transcriptionEnabled"), QStringLiteral("false")}, {QStringLiteral("webSearchEnabled"), QStringLiteral("true")}};
        // Keys are read from the "olvane.secret." entries of the store.
        QTest::newRow("keys come from the secret store")
            << Prefs{{QStringLiteral("olvane.secret.llmApiKey"), QStringLiteral("sk-1")},
                     {QStringLiteral("olvane.secret.transcriptionApiKey"), QStringLiteral("sk-2")},
                     {QStringLiteral("olvane.secret.embedderApiKey"), QStringLiteral("sk-3")}}
            << plain
            << Prefs{{QStringLiteral("llmApiKey"), QStringLiteral("sk-1")}, {QStringLiteral("transcriptionApiKey"), QStringLiteral("sk-2")},
                     {QStringLiteral("embedderApiKey"), QStringLiteral("sk-3")}};
        QTest::newRow("ollama embedder defaults")
            << Prefs{{QStringLiteral("olvane.embedderBackend"), QStringLiteral("ollama")}} << plain
            << Prefs{{QStringLiteral("embedderModel"), QStringLiteral("nomic-embed-text")},
                     {QStringLiteral("embedderBaseUrl"), QStringLiteral("http://127.0.0.1:11434")}};
        // An unknown backend name leaves the default backend and its default model.
        QTest::newRow("unknown embedder keeps fastembed")
            << Prefs{{QStringLiteral("olvane.embedderBackend"), QStringLiteral("cohere")}} << plain
            << Prefs{{QStringLiteral("embedderBackend"), QStringLiteral("fastembed")},
                     {QStringLiteral("embedderModel"), QStringLiteral("BAAI/bge-small-en-v1.5")}};
    }

    void load()
    {
        QFETCH(Prefs, stored);
        QFETCH(QString, applicationId);
        QFETCH(Prefs, expected);

        // The application id is set before the client exists so its load sees the right defaults.
        olvane::engine::setApplicationIdForTesting(applicationId);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            KeychainStore::setPref(it.key(), it.value());
        ApiClient api;
        load(api);
        const auto loaded = snapshot(api);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(it.key() + QLatin1Char('=') + loaded.value(it.key()), it.key() + QLatin1Char('=') + it.value());
    }

    void persistRoundTrip()
    {
        ApiClient api;
        api.setLlmProvider(LlmProvider::OpenAi);
        api.setLlmModel(QStringLiteral("gpt-x"));
        api.setLlmApiKey(QStringLiteral("sk-secret"));
        api.setLlmBaseUrl(QStringLiteral("https://proxy.example/v1"));
        api.setTranscriptionEnabled(false);
        api.setTranscriptionApiKey(QStringLiteral("sk-voice"));
        api.setWebSearchEnabled(true);
        api.setEmbedderBackend(EmbedderBackend::OpenAi);
        api.setEmbedderModel(QStringLiteral("emb"));
        api.setEmbedderApiKey(QStringLiteral("sk-emb"));
        api.setEmbedderBaseUrl(QStringLiteral("https://emb.example"));
        // Both persist calls are needed, since the checks read keys written by each.
        api.persistLlmConfig();
        api.persistEmbedderConfig();

        // Booleans are stored as "on" and "off", and the base URL keys spell "URL" in capitals,
        // unlike the field names.
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.llmProvider")), QStringLiteral("openai"));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.transcriptionEnabled")), QStringLiteral("off"));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.assistantWebSearchEnabled")), QStringLiteral("on"));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.llmBaseURL")), QStringLiteral("https://proxy.example/v1"));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.embedderBaseURL")), QStringLiteral("https://emb.example"));
        // Keys stay out of the plain preferences file.
        QSettings().sync();
        // Every key in the plain preferences file is checked so that no secret name appears among
        // them.
        for (const QString &key : QSettings().allKeys())
            QVERIFY2(!key.contains(QLatin1String("secret")), qPrintable(key));

        ApiClient reloaded;
        load(reloaded);
        // A fresh client loading the stored values must reproduce every field of the one that
        // saved them.
        QCOMPARE(snapshot(reloaded), snapshot(api));

        // Empty values remove their keys; the next load fills in the defaults then in force.
        api.setLlmModel(QString());
        // Clearing model, base URL and key removes their entries, while transcription true is
        // stored as "on", not removed.
        api.setLlmBaseUrl(QString());
        api.setLlmApiKey(QString());
        api.setTranscriptionEnabled(true);
        api.persistLlmConfig();
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.llmModel")), std::nullopt);
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.secret.llmApiKey")), std::nullopt);
        QVERIFY(!QSettings().contains(QStringLiteral("olvane.llmModel")));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.transcriptionEnabled")), QStringLiteral("on"));
        ApiClient defaults;
        load(defaults);
        // The provider stays stored, so the cleared model and base URL come back as that
        // provider's defaults.
        QCOMPARE(defaults.llmModel(), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(defaults.llmBaseUrl(), QStringLiteral("https://api.openai.com/v1"));
        QCOMPARE(defaults.llmApiKey(), QString());
        QVERIFY(defaults.transcriptionEnabled());
    }

    // A draft holds only what was edited; the other fields follow the client until the draft
    // is discarded or saved.
    void draftOverTheClient()
    {
        ApiClient api;
        api.setLlmProvider(LlmProvider::OpenAi);
        api.setLlmModel(QStringLiteral("gpt-saved"));
        // The draft reads through to the client for every field it has not edited.
        LlmSettingsDraft draft(&api);
        QSignalSpy changed(&draft, &LlmSettingsDraft::changed);
        // The first change signal comes from this edit.
        draft.edit([](LlmSettings &settings) { settings.model = QStringLiteral("gpt-typed"); });
        QVERIFY(draft.isEdited());
        // Each client change also signals the draft, two more, which makes the count of 3.
        api.setLlmApiKey(QStringLiteral("sk-elsewhere"));
        api.setLlmModel(QStringLiteral("gpt-elsewhere"));
        // The edited model holds while the untouched key follows the client.
        QCOMPARE(draft.values().model, QStringLiteral("gpt-typed"));
        QCOMPARE(draft.values().apiKey, QStringLiteral("sk-elsewhere"));
        QCOMPARE(changed.count(), 3);

        // Saving the draft's values writes the typed model to the client and to the store.
        api.saveLlmSettings(draft.values());
        QCOMPARE(api.llmModel(), QStringLiteral("gpt-typed"));
        QCOMPARE(KeychainStore::getPref(QStringLiteral("olvane.llmModel")), QStringLiteral("gpt-typed"));
        // After discard the draft follows every client field again, the model included.
        draft.discard();
        QVERIFY(!draft.isEdited());
        api.setLlmModel(QStringLiteral("gpt-later"));
        QCOMPARE(draft.values().model, QStringLiteral("gpt-later"));
    }

    void derivedValues_data()
    {
        QTest::addColumn<LlmProvider>("provider");
        QTest::addColumn<QString>("transcriptionKey");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<bool>("webSearch");

        // Web search is available only for the providers that need a key, here OpenAi and
        // Anthropic.
        QTest::newRow("own transcription key wins") << LlmProvider::Anthropic << QStringLiteral("tk") << QStringLiteral("tk") << true;
        // Without its own key, transcription falls back to the LLM key only for the Auto and
        // OpenAi rows.
        QTest::newRow("auto falls back to the LLM key") << LlmProvider::Auto << QString() << QStringLiteral("lk") << false;
        QTest::newRow("openai falls back to the LLM key") << LlmProvider::OpenAi << QString() << QStringLiteral("lk") << true;
        QTest::newRow("anthropic has none") << LlmProvider::Anthropic << QString() << QString() << true;
        QTest::newRow("ollama has none") << LlmProvider::Ollama << QString() << QString() << false;
    }

    void derivedValues()
    {
        QFETCH(LlmProvider, provider);
        QFETCH(QString, transcriptionKey);
        QFETCH(QString, resolved);
        QFETCH(bool, webSearch);

        ApiClient api;
        api.setLlmProvider(provider);
        api.setLlmApiKey(QStringLiteral("lk"));
        api.setTranscriptionApiKey(transcriptionKey);
        // Web search is switched on in every row, so availability depends only on the provider.
        api.setWebSearchEnabled(true);
        QCOMPARE(api.resolvedTranscriptionKey(), resolved);
        QCOMPARE(api.webSearchAvailable(), webSearch);
        // needsKey is checked for every provider in the table, not just those with a fallback key.
        QCOMPARE(needsKey(provider), provider == LlmProvider::OpenAi || provider == LlmProvider::Anthropic);
    }

    // Observers hear every assignment, also of the same value.
    void notifiesEveryAssignment()
    {
        ApiClient api;
        QSignalSpy baseUrl(&api, &ApiClient::baseUrlChanged);
        QSignalSpy navigation(&api, &ApiClient::pendingNavigationChanged);
        QSignalSpy provider(&api, &ApiClient::llmProviderChanged);
        // Two assignments of the same URL still give two signals.
        api.setBaseUrl(ApiClient::defaultBaseUrlText);
        api.setBaseUrl(ApiClient::defaultBaseUrlText);
        // Setting navigation and then clearing it counts as two changes.
        api.setPendingNavigation(QStringLiteral("settings"));
        api.setPendingNavigation(QString());
        // One assignment gives one signal, whatever the provider held before.
        api.setLlmProvider(LlmProvider::Auto);
        QCOMPARE(baseUrl.count(), 2);
        QCOMPARE(navigation.count(), 2);
        QCOMPARE(provider.count(), 1);
        // Reading through the property system checks that the property reads the same value the
        // setter stored.
        QCOMPARE(api.property("baseUrl").toString(), ApiClient::defaultBaseUrlText);
    }
};

QTEST_GUILESS_MAIN(ApiClientSettingsTest)
#include "tst_apiclientsettings.moc"
