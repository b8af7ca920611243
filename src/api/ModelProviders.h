#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// The route of the assistant's chat: the engine's gateway or one provider called directly.
enum class LlmProvider { Auto, OpenAi, Anthropic, Ollama };

// The embedding backend chosen for the engine.
enum class EmbedderBackend { Fastembed, OpenAi, Ollama };

QList<LlmProvider> allLlmProviders();
QString rawValue(LlmProvider provider); // "auto", "openai", "anthropic", "ollama"
// Exact, case-sensitive; any other text gives none.
std::optional<LlmProvider> llmProviderFromRawValue(const QString &text);
// True for the providers called directly with the user's key.
bool needsKey(LlmProvider provider);
QString defaultModel(LlmProvider provider);
QString defaultBaseUrl(LlmProvider provider);

// Model and base URL of the assistant's direct calls.
struct LlmRoute {
    QString model;
    QString baseUrl;
    bool operator==(const LlmRoute &) const = default;
};
// The route after switching to `provider`: a model that is empty, exactly "auto" or exactly another
// provider's default model takes the provider's default, and so does a base URL that is empty or
// exactly another provider's default; anything else the user typed stays. Keeping another provider's
// default base URL would send the new provider's key to the old provider.
LlmRoute routeAfterSwitch(LlmProvider provider, const LlmRoute &current);

QList<EmbedderBackend> allEmbedderBackends();
QString rawValue(EmbedderBackend backend); // "fastembed", "openai", "ollama"
std::optional<EmbedderBackend> embedderBackendFromRawValue(const QString &text);
QString defaultModel(EmbedderBackend backend);
QString defaultBaseUrl(EmbedderBackend backend);

} // namespace olvane::api
