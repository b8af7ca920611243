// Switching the assistant's provider moves the model and base URL with it unless the user typed
// their own, so a key is never sent to another provider's address.

#include "api/LlmSettings.h"
#include "api/ModelProviders.h"

#include <QTest>

using namespace olvane::api;

class ProviderSwitchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the target provider, the current model and base URL, and the pair the switch
    // should leave. A model of "auto" or empty, or an empty URL, takes the target's defaults. A
    // pair equal to another provider's defaults is replaced by the target's. Typed values stay as
    // they are.
    void route_data()
    {
        QTest::addColumn<LlmProvider>("to");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("expectedModel");
        QTest::addColumn<QString>("expectedBaseUrl");
        const QString openAiUrl = defaultBaseUrl(LlmProvider::OpenAi);
        const QString anthropicUrl = defaultBaseUrl(LlmProvider::Anthropic);
        QTest::newRow("auto to openai") << LlmProvider::OpenAi << QStringLiteral("auto") << QStringLiteral("") << QStringLiteral("gpt-4o-mini") << openAiUrl;
        QTest::newRow("openai defaults to anthropic") << LlmProvider::Anthropic << QStringLiteral("gpt-4o-mini") << openAiUrl << QStringLiteral("claude-sonnet-4-5")
                                                      << anthropicUrl;
        QTest::newRow("empty to ollama") << LlmProvider::Ollama << QStringLiteral("") << QStringLiteral("") << QStringLiteral("llama3.2:3b") << QStringLiteral("http://127.0.0.1:11434/v1");
        // Switching to Auto gives back the "auto" model with an empty base URL, even from another
        // provider's defaults.
        QTest::newRow("openai defaults to auto") << LlmProvider::Auto << QStringLiteral("gpt-4o-mini") << openAiUrl << QStringLiteral("auto") << QStringLiteral("");
        QTest::newRow("typed model and address stay") << LlmProvider::Anthropic << QStringLiteral("my-model") << QStringLiteral("https://proxy.example/v1") << QStringLiteral("my-model")
                                                      << QStringLiteral("https://proxy.example/v1");
        // Only the exact lower-case "auto" counts, so "Auto" is kept as a typed model. The empty
        // URL is still filled in, which shows the model and the URL are judged separately.
        QTest::newRow("letter case is not auto") << LlmProvider::OpenAi << QStringLiteral("Auto") << QStringLiteral("") << QStringLiteral("Auto") << openAiUrl;
        QTest::newRow("same provider keeps its defaults") << LlmProvider::OpenAi << QStringLiteral("gpt-4o-mini") << openAiUrl << QStringLiteral("gpt-4o-mini") << openAiUrl;
    }

    void route()
    {
        QFETCH(LlmProvider, to);
        QFETCH(QString, model);
        QFETCH(QString, baseUrl);
        QFETCH(QString, expectedModel);
        QFETCH(QString, expectedBaseUrl);
        // Model and base URL are compared together as one endpoint, so a row fails if either one
        // is off.
        QCOMPARE(endpointAfterProviderChange(to, {model, baseUrl}), (LlmEndpoint{expectedModel, expectedBaseUrl}));
    }

    // The first switch turns "auto" into one provider's defaults. The second must recognise those
    // as defaults and replace them rather than keep them as typed. The key must come through both
    // switches untouched.
    void settingsSwitchAllThree()
    {
        LlmSettings settings;
        settings.model = QStringLiteral("auto");
        settings.apiKey = QStringLiteral("sk-kept");
        settings.switchProvider(LlmProvider::OpenAi);
        settings.switchProvider(LlmProvider::Anthropic);
        QCOMPARE(settings.provider, LlmProvider::Anthropic);
        QCOMPARE(settings.model, QStringLiteral("claude-sonnet-4-5"));
        QCOMPARE(settings.baseUrl, defaultBaseUrl(LlmProvider::Anthropic));
        QCOMPARE(settings.apiKey, QStringLiteral("sk-kept"));
    }
};

QTEST_MAIN(ProviderSwitchTest)
#include "tst_providerswitch.moc"
