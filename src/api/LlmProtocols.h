#pragma once

// The three wire protocols the assistant talks to language models in: OpenAI chat
// completions (also the engine's gateway and Ollama), the OpenAI Responses API and the
// Anthropic Messages API. Pure functions: request bodies, endpoint URLs, reply texts.

#include "api/ApiResult.h"
#include "model/ChatRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace olvane::api {

// The assistant's system prompt with the memory context under its "MEMORY:" heading, or
// a note that nothing matched when the context is absent or empty.
QString memorySystemPrompt(const std::optional<QString> &groundingContext);

// The chat-completions URL of a base URL: trimmed, trailing slashes dropped,
// "/chat/completions" added unless it is already there. No "/v1" is added.
QString openAiCompatibleEndpoint(const QString &base);

// Request bodies, compact JSON.
QByteArray chatCompletionsBody(const QString &model, const QList<model::ChatTurn> &messages,
                               const std::optional<QString> &groundingContext);
QByteArray anthropicMessagesBody(const QString &model, const QList<model::ChatTurn> &messages,
                                 const std::optional<QString> &groundingContext, bool webSearch);
QByteArray responsesBody(const QString &model, const QList<model::ChatTurn> &messages,
                         const std::optional<QString> &groundingContext);

// Reply texts. Chat completions: the first choice's content exactly as sent, empty when
// there is no choice. Anthropic: every block's text joined by line feeds, trimmed; an
// "error" object fails as HTTP 500. Responses: the output_text parts of the message
// items joined by line feeds, trimmed. A reply of another shape fails as a decoding error.
ApiResult<QString> chatCompletionsReplyText(const QByteArray &reply);
ApiResult<QString> anthropicReplyText(const QByteArray &reply);
ApiResult<QString> responsesReplyText(const QByteArray &reply);

} // namespace olvane::api
