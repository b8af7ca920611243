#pragma once

#include <QList>
#include <QMetaType>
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

// The model and base URL to use after switching to another provider. A value the user chose
// stays; an empty one, "auto" as the model, or exactly another provider's default takes the new
// provider's default, so a key never goes to the provider the user switched away from.
struct LlmEndpoint {
    QString model;
    QString baseUrl;
    bool operator==(const LlmEndpoint &) const = default;
};
LlmEndpoint endpointAfterProviderChange(LlmProvider provider, const LlmEndpoint &current);

QList<EmbedderBackend> allEmbedderBackends();
QString rawValue(EmbedderBackend backend); // "fastembed", "openai", "ollama"
std::optional<EmbedderBackend> embedderBackendFromRawValue(const QString &text);
QString displayLabel(EmbedderBackend backend); // "FastEmbed · local", "OpenAI · API", "Ollama · local"
QString defaultModel(EmbedderBackend backend);
QString defaultBaseUrl(EmbedderBackend backend);

} // namespace olvane::api

Q_DECLARE_METATYPE(olvane::api::LlmProvider)
Q_DECLARE_METATYPE(olvane::api::EmbedderBackend)
