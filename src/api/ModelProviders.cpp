/*
 * Maps the LLM provider and embedder enums to their wire strings, default models and default base
 * URLs, and parses the strings back by scanning each enum's list. The all* lists drive both
 * parsing and the default check in endpointAfterProviderChange, so a new enumerator needs a case
 * in every switch and a place in its list. endpointAfterProviderChange replaces the model or base
 * URL only when it is empty or equals some provider's default.
 */
#include "api/ModelProviders.h"

#include <algorithm>

namespace olvane::api {

namespace {

// Shared by the OpenAI chat provider and the OpenAI embedder, so both default to the same address.
const QString openAiBaseUrl = QStringLiteral("https://api.openai.com/v1");
const QString anthropicBaseUrl = QStringLiteral("https://api.anthropic.com/v1");

// A linear scan using the rawValue overload for Enum; the first match wins and no match gives
// nullopt.
template <typename Enum>
std::optional<Enum> fromRawValue(const QList<Enum> &all, const QString &text)
{
    for (Enum value : all) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace

QList<LlmProvider> allLlmProviders()
{
    return {LlmProvider::Auto, LlmProvider::OpenAi, LlmProvider::Anthropic, LlmProvider::Ollama};
}

QString rawValue(LlmProvider provider)
{
    switch (provider) {
    case LlmProvider::Auto: return QStringLiteral("auto");
    case LlmProvider::OpenAi: return QStringLiteral("openai");
    case LlmProvider::Anthropic: return QStringLiteral("anthropic");
    case LlmProvider::Ollama: return QStringLiteral("ollama");
    }
    // Each switch covers every enumerator; the return after it only satisfies compilers.
    Q_UNREACHABLE();
    return QString();
}

std::optional<LlmProvider> llmProviderFromRawValue(const QString &text)
{
    return fromRawValue(allLlmProviders(), text);
}

bool needsKey(LlmProvider provider)
{
    return provider == LlmProvider::OpenAi || provider == LlmProvider::Anthropic;
}

QString defaultModel(LlmProvider provider)
{
    switch (provider) {
    case LlmProvider::Auto: return QStringLiteral("auto");
    case LlmProvider::OpenAi: return QStringLiteral("gpt-4o-mini");
    case LlmProvider::Anthropic: return QStringLiteral("claude-sonnet-4-5");
    case LlmProvider::Ollama: return QStringLiteral("llama3.2:3b");
    }
    Q_UNREACHABLE();
    return QString();
}

QString defaultBaseUrl(LlmProvider provider)
{
    switch (provider) {
    // Auto has no base URL of its own, so an empty one is its default.
    case LlmProvider::Auto: return QString();
    case LlmProvider::OpenAi: return openAiBaseUrl;
    case LlmProvider::Anthropic: return anthropicBaseUrl;
    case LlmProvider::Ollama: return QStringLiteral("http://127.0.0.1:11434/v1");
    }
    Q_UNREACHABLE();
    return QString();
}

LlmEndpoint endpointAfterProviderChange(LlmProvider provider, const LlmEndpoint &current)
{
    const QList<LlmProvider> all = allLlmProviders();
    // Checks the value against the default of every provider, the new one included.
    const auto isSomeDefault = [&all](const QString &value, QString (*defaultOf)(LlmProvider)) {
        return std::any_of(all.begin(), all.end(), [&](LlmProvider other) { return value == defaultOf(other); });
    };
    LlmEndpoint next = current;
    // A model of "llama3.2:3b", Ollama's default, becomes "gpt-4o-mini" on switching to OpenAI; a
    // model the user typed stays.
    if (current.model.isEmpty() || isSomeDefault(current.model, defaultModel))
        next.model = defaultModel(provider);
    if (current.baseUrl.isEmpty() || isSomeDefault(current.baseUrl, defaultBaseUrl))
        next.baseUrl = defaultBaseUrl(provider);
    return next;
}

QList<EmbedderBackend> allEmbedderBackends()
{
    // The order of this list is the order parsing tries.
    return {EmbedderBackend::Fastembed, EmbedderBackend::OpenAi, EmbedderBackend::Ollama};
}

QString rawValue(EmbedderBackend backend)
{
    switch (backend) {
    case EmbedderBackend::Fastembed: return QStringLiteral("fastembed");
    case EmbedderBackend::OpenAi: return QStringLiteral("openai");
    case EmbedderBackend::Ollama: return QStringLiteral("ollama");
    }
    Q_UNREACHABLE();
    return QString();
}

std::optional<EmbedderBackend> embedderBackendFromRawValue(const QString &text)
{
    return fromRawValue(allEmbedderBackends(), text);
}

QString displayLabel(EmbedderBackend backend)
{
    switch (backend) {
    case EmbedderBackend::Fastembed: return QStringLiteral("FastEmbed · local");
    case EmbedderBackend::OpenAi: return QStringLiteral("OpenAI · API");
    case EmbedderBackend::Ollama: return QStringLiteral("Ollama · local");
    }
    Q_UNREACHABLE();
    return QString();
}

QString defaultModel(EmbedderBackend backend)
{
    switch (backend) {
    case EmbedderBackend::Fastembed: return QStringLiteral("BAAI/bge-small-en-v1.5");
    case EmbedderBackend::OpenAi: return QStringLiteral("text-embedding-3-small");
    case EmbedderBackend::Ollama: return QStringLiteral("nomic-embed-text");
    }
    Q_UNREACHABLE();
    return QString();
}

QString defaultBaseUrl(EmbedderBackend backend)
{
    switch (backend) {
    // FastEmbed runs locally, so it has no base URL.
    case EmbedderBackend::Fastembed: return QString();
    case EmbedderBackend::OpenAi: return openAiBaseUrl;
    // Unlike the Ollama chat default, this address has no "/v1" path.
    case EmbedderBackend::Ollama: return QStringLiteral("http://127.0.0.1:11434");
    }
    Q_UNREACHABLE();
    return QString();
}

} // namespace olvane::api
