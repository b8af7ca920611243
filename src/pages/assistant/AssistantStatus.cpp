/*
 * Turns the LLM route and its credentials into the assistant header's text and dot colour. The
 * text depends only on the provider and whether the key is empty, and Ollama never mentions a key.
 * The colour is green for Ollama or for Auto with an admin token; otherwise it is yellow exactly
 * when the key is empty.
 */
#include "pages/assistant/AssistantStatus.h"

namespace olvane::pages {

QString assistantStatusLine(api::LlmProvider provider, const QString &llmApiKey)
{
    const bool hasKey = !llmApiKey.isEmpty();
    switch (provider) {
    case api::LlmProvider::Auto: return hasKey ? QStringLiteral("Memory · auto (proxy → key)") : QStringLiteral("Memory · auto (proxy)");
    case api::LlmProvider::OpenAi: return hasKey ? QStringLiteral("Memory + OpenAI") : QStringLiteral("OpenAI · key missing");
    case api::LlmProvider::Anthropic: return hasKey ? QStringLiteral("Memory + Anthropic") : QStringLiteral("Anthropic · key missing");
    case api::LlmProvider::Ollama: return QStringLiteral("Memory + Ollama (local)");
    }
    Q_UNREACHABLE();
    return QString();
}

ui::ZelToken assistantStatusColour(api::LlmProvider provider, const QString &llmApiKey, const QString &adminToken)
{
    if (provider == api::LlmProvider::Ollama || (provider == api::LlmProvider::Auto && !adminToken.isEmpty()))
        return ui::ZEL::okGreenDot;
    return llmApiKey.isEmpty() ? ui::ZEL::warnYellow : ui::ZEL::okGreenDot;
}

} // namespace olvane::pages
