#pragma once

// The assistant's way to a language model. chat() routes the conversation by the settings it
// is given (those of the moment the user sent):
//   auto       the engine's gateway (baseUrl + "/v1/proxy/chat/completions", admin token as
//              bearer); when that fails, a direct chat-completions call with the stored key,
//              or ProxyUnavailable when there is none
//   openai     chat completions, or the Responses API with its web-search tool
//   anthropic  the Messages API, with its web-search tool when asked for
//   ollama     chat completions on a local server
// Each call is one request (auto: at most two, one after the other) with a 60 s time-out.
// Keys travel only in request headers and are never logged.

#include "api/ApiResult.h"
#include "api/LlmSettings.h"
#include "model/ChatRecords.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::api {

class ApiClient;

// The model's reply to the conversation. Only each turn's role and content are sent; the web-search
// tool is asked for when settings use it. The engine's gateway is reached through api, whose base
// URL and admin token are read as that request starts, like those of every engine request.
QCoro::Task<ApiResult<QString>> chat(ApiClient *api, LlmSettings settings, QList<model::ChatTurn> messages,
                                     std::optional<QString> groundingContext);

// One chat-completions request; an empty bearer sends no Authorization header. The reply
// text comes back exactly as the server sent it.
QCoro::Task<ApiResult<QString>> sendOpenAiCompatible(QString url, QString bearer, QString model,
                                                     QList<model::ChatTurn> messages,
                                                     std::optional<QString> groundingContext);
// One Anthropic Messages request (key in "x-api-key"); refused before sending without a key.
QCoro::Task<ApiResult<QString>> sendAnthropic(QString baseUrl, QString apiKey, QString model,
                                              QList<model::ChatTurn> messages,
                                              std::optional<QString> groundingContext, bool webSearch);
// One OpenAI Responses request with the web-search tool; refused before sending without a key.
QCoro::Task<ApiResult<QString>> sendOpenAiResponses(QString baseUrl, QString apiKey, QString model,
                                                    QList<model::ChatTurn> messages,
                                                    std::optional<QString> groundingContext);

} // namespace olvane::api
