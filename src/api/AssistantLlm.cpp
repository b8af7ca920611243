/*
 * Sends one conversation to a language model and returns the reply text. chat() cleans up the
 * settings by trimming them and filling in defaults, then picks a route by provider. Auto first
 * tries the engine's gateway and, if that fails, a direct chat-completions call with the stored
 * key. The three send functions each build their provider's headers and body, post through
 * postToProvider, and pass any transport or HTTP error through unchanged. Only a successful reply
 * body goes to the matching reply reader.
 */
#include "api/AssistantLlm.h"

#include "api/ApiClient.h"
#include "api/LlmProtocols.h"
#include "api/ModelProviders.h"
#include "api/ProviderRequest.h"
#include "engine/Trim.h"

#include <QPointer>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {

// This path is appended to the engine's base URL for the gateway call in the Auto branch.
const QString gatewayPath = u"/v1/proxy/chat/completions"_s;

QString orDefault(const QString &text, const QString &fallback)
{
    // A value of only blanks or line breaks counts as absent, so "  \n" gives the fallback and "
    // x\n" gives "x".
    const QString value = engine::trimmed(text, engine::Trim::BlanksAndLineBreaks);
    return value.isEmpty() ? fallback : value;
}

// The gateway and the fallback take OpenAI's small model when the user left "auto".
QString gatewayModel(const QString &model)
{
    // An empty model and the literal "auto" both map to one fixed model name; any other text is
    // sent as given.
    return model.isEmpty() || model == "auto"_L1 ? u"gpt-4o-mini"_s : model;
}

ApiError missingKey(const QString &provider)
{
    // Reported as HTTP 401 even though nothing was sent, so callers treat a missing key the same
    // way as a rejected one.
    return ApiError::http(401, u"%1 API key is missing \u2014 open Settings \u2192 Assistant LLM and paste your key."_s
                                   .arg(provider));
}

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString withoutSlashesAround(QString text)
{
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    return withoutTrailingSlashes(std::move(text));
}

// Same kind and wording as ApiError::cancelled(), used when the client is destroyed before the
// gateway call starts.
ApiError clientGone()
{
    return {ApiError::Kind::Cancelled, u"The request was cancelled."_s};
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

QCoro::Task<ApiResult<QString>> sendOpenAiCompatible(QString url, QString bearerToken, QString model,
                                                     QList<model::ChatTurn> messages,
                                                     std::optional<QString> groundingContext)
{
    RequestHeaders headers;
    // An empty token sends no Authorization header at all, for example a local server that needs
    // no key.
    if (!bearerToken.isEmpty())
        headers.append({"Authorization", bearer(bearerToken)});
    const ApiResult<QByteArray> reply =
        co_await postToProvider(url, headers, chatCompletionsBody(model, messages, groundingContext));
    if (!reply)
        co_return reply.error();
    // The body is read only after a successful reply.
    co_return chatCompletionsReplyText(*reply);
}

QCoro::Task<ApiResult<QString>> sendAnthropic(QString baseUrl, QString apiKey, QString model,
                                              QList<model::ChatTurn> messages,
                                              std::optional<QString> groundingContext, bool webSearch)
{
    // Checked before anything goes out, so an empty key never reaches the network.
    if (apiKey.isEmpty())
        co_return missingKey(u"Anthropic"_s);
    // This provider takes the key in its own header instead of Authorization.
    const RequestHeaders headers{{"x-api-key", apiKey.toUtf8()}, {"anthropic-version", "2023-06-01"}};
    const ApiResult<QByteArray> reply =
        co_await postToProvider(withoutSlashesAround(baseUrl) + "/messages"_L1, headers,
                                anthropicMessagesBody(model, messages, groundingContext, webSearch));
    if (!reply)
        co_return reply.error();
    co_return anthropicReplyText(*reply);
}

// The Responses path trims blanks and trailing slashes from the base URL, then appends
// "/responses".
QCoro::Task<ApiResult<QString>> sendOpenAiResponses(QString baseUrl, QString apiKey, QString model,
                                                    QList<model::ChatTurn> messages,
                                                    std::optional<QString> groundingContext)
{
    if (apiKey.isEmpty())
        co_return missingKey(u"OpenAI"_s);
    const RequestHeaders headers{{"Authorization", bearer(apiKey)}};
    const ApiResult<QByteArray> reply =
        co_await postToProvider(withoutTrailingSlashes(engine::trimmed(baseUrl, engine::Trim::BlanksAndLineBreaks)) + "/responses"_L1,
                                headers, responsesBody(model, messages, groundingContext));
    if (!reply)
        co_return reply.error();
    co_return responsesReplyText(*reply);
}

QCoro::Task<ApiResult<QString>> chat(ApiClient *client, LlmSettings settings, QList<model::ChatTurn> messages,
                                     std::optional<QString> groundingContext)
{
    // QPointer becomes null if the client is destroyed, so the Auto branch can check it instead of
    // using a freed object.
    const QPointer<ApiClient> api(client);
    const LlmProvider provider = settings.provider;
    // An empty or blank model falls back to the provider's default model.
    const QString model = orDefault(settings.model, defaultModel(provider));
    // A trimmed key that ends up empty makes the Anthropic and OpenAI Responses senders refuse
    // with missingKey.
    const QString key = engine::trimmed(settings.apiKey, engine::Trim::BlanksAndLineBreaks);
    const bool webSearch = settings.usesWebSearch();

    switch (provider) {
    case LlmProvider::Auto: {
        if (!api)
            co_return clientGone();
        // The base URL and admin token are read at this moment. The client is not touched again
        // after this await.
        const ApiResult<QString> gateway = co_await sendOpenAiCompatible(
            api->baseUrl() + gatewayPath, api->adminToken(), gatewayModel(model), messages, groundingContext);
        // Any gateway failure falls through, HTTP errors included, and the gateway's own error is
        // dropped.
        if (gateway)
            co_return gateway;
        // Without a direct key, the fallback is ProxyUnavailable, not the gateway's error.
        if (key.isEmpty())
            co_return ApiError::proxyUnavailable();
        // The fallback uses the configured base URL, or OpenAI's default when none is set.
        const QString base = orDefault(settings.baseUrl, defaultBaseUrl(LlmProvider::OpenAi));
        co_return co_await sendOpenAiCompatible(openAiCompatibleEndpoint(base), key, gatewayModel(model), messages,
                                                groundingContext);
    }
    case LlmProvider::Anthropic:
        co_return co_await sendAnthropic(orDefault(settings.baseUrl, defaultBaseUrl(provider)), key, model, messages, groundingContext,
                                         webSearch);
    case LlmProvider::OpenAi: {
        const QString base = orDefault(settings.baseUrl, defaultBaseUrl(provider));
        // Web search sends OpenAI through the Responses API. Otherwise the plain chat-completions
        // call is used, and no search tool is requested.
        if (webSearch)
            co_return co_await sendOpenAiResponses(base, key, model, messages, groundingContext);
        co_return co_await sendOpenAiCompatible(openAiCompatibleEndpoint(base), key, model, messages, groundingContext);
    }
    case LlmProvider::Ollama:
        // Ollama may have an empty key, and then no Authorization header is sent.
        co_return co_await sendOpenAiCompatible(openAiCompatibleEndpoint(orDefault(settings.baseUrl, defaultBaseUrl(provider))), key, model,
                                                messages, groundingContext);
    }
    // Every provider returns above; this co_return only gives the coroutine an ending statement.
    Q_UNREACHABLE();
    co_return QString();
}

} // namespace olvane::api
