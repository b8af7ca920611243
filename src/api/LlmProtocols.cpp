/*
 * Builds request bodies for three language-model protocols and pulls the answer text out of their
 * replies. Each builder places memorySystemPrompt() where its protocol expects system text: a
 * leading system message for chat completions, "system" for Anthropic, "instructions" for
 * Responses. The latter two send only user and assistant turns. Replies are decoded with plain
 * keys into small private record shapes, and their text parts are gathered and trimmed.
 */
#include "api/LlmProtocols.h"

#include "engine/Trim.h"
#include "model/wire/Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {

// Reply shapes; keys not named here are ignored.
struct CompletionMessage {
    // Required: a choice without a message content fails decoding.
    QString content;
};
struct CompletionChoice {
    CompletionMessage message;
};
struct CompletionReply {
    QList<CompletionChoice> choices;
};

struct AnthropicBlock {
    QString type;
    // Optional because blocks of some types carry no text; those are skipped.
    std::optional<QString> text;
};
struct AnthropicError {
    std::optional<QString> type;
    std::optional<QString> message;
};
struct AnthropicReply {
    // Absent in an error reply; a missing list is read as no blocks.
    std::optional<QList<AnthropicBlock>> content;
    std::optional<AnthropicError> error;
};

struct ResponsesPart {
    QString type;
    std::optional<QString> text;
};
struct ResponsesItem {
    QString type;
    // A missing list is read as no parts.
    std::optional<QList<ResponsesPart>> content;
};
struct ResponsesReply {
    std::optional<QList<ResponsesItem>> output;
};

// Each record names its fields so that decodeJson can match the reply keys.
OLVANE_WIRE_RECORD(CompletionMessage, OLVANE_FIELD(content))
OLVANE_WIRE_RECORD(CompletionChoice, OLVANE_FIELD(message))
OLVANE_WIRE_RECORD(CompletionReply, OLVANE_FIELD(choices))
OLVANE_WIRE_RECORD(AnthropicBlock, OLVANE_FIELD(type), OLVANE_FIELD(text))
OLVANE_WIRE_RECORD(AnthropicError, OLVANE_FIELD(type), OLVANE_FIELD(message))
OLVANE_WIRE_RECORD(AnthropicReply, OLVANE_FIELD(content), OLVANE_FIELD(error))
OLVANE_WIRE_RECORD(ResponsesPart, OLVANE_FIELD(type), OLVANE_FIELD(text))
OLVANE_WIRE_RECORD(ResponsesItem, OLVANE_FIELD(type), OLVANE_FIELD(content))
OLVANE_WIRE_RECORD(ResponsesReply, OLVANE_FIELD(output))

template <typename T>
ApiResult<T> decodeReply(const QByteArray &reply)
{
    // Plain key style: keys are matched as the fields are spelled.
    model::DecodeResult<T> decoded = model::decodeJson<T>(reply, model::KeyStyle::Plain);
    // A reply that does not fit T becomes an ApiError::decoding carrying the decoder's reason.
    if (!decoded)
        return ApiError::decoding(decoded.error());
    return std::move(decoded).value();
}

QJsonObject message(const QString &role, const QString &content)
{
    QJsonObject object;
    object.insert(u"role"_s, role);
    object.insert(u"content"_s, content);
    return object;
}

// The Anthropic and Responses routes carry only the conversation's own turns.
QJsonArray userAndAssistantTurns(const QList<model::ChatTurn> &messages)
{
    // Turns with any other role, such as "system", are dropped. For example, user, system,
    // assistant gives two entries.
    QJsonArray turns;
    for (const model::ChatTurn &turn : messages) {
        if (turn.role == "user"_L1 || turn.role == "assistant"_L1)
            turns.append(message(turn.role, turn.content));
    }
    return turns;
}

QJsonObject tool(const QString &type)
{
    QJsonObject object;
    object.insert(u"type"_s, type);
    return object;
}

QByteArray compact(const QJsonObject &object)
{
    // Compact output, with no indentation or line breaks.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QString memorySystemPrompt(const std::optional<QString> &groundingContext)
{
    // Built once, on first use, and shared by every call.
    static const QString prompt =
        u"You are the Olvane assistant. You have a persistent, private "
        u"long-term memory that survives across every session. The MEMORY "
        u"section below contains facts you already know about this user \u2014 "
        u"treat them as your own knowledge and answer directly and naturally "
        u"from them. Never claim you cannot remember previous conversations "
        u"or that you only know the current chat: if the answer is in MEMORY, "
        u"use it; if it is genuinely not there, briefly say you don't have "
        u"that yet and invite the user to tell you. Be concise.\n\nMEMORY:\n"_s;
    // An absent context and an empty one both give the same note.
    if (!groundingContext || groundingContext->isEmpty())
        return prompt + u"(no stored memories matched this message yet)"_s;
    return prompt + *groundingContext;
}

QString openAiCompatibleEndpoint(const QString &base)
{
    QString url = engine::trimmed(base, engine::Trim::BlanksAndLineBreaks);
    // A loop, so every trailing slash goes: "x//" becomes "x".
    while (url.endsWith(u'/'))
        url.chop(1);
    // A URL that already ends in the route is kept, so applying this twice changes nothing.
    if (url.endsWith("/chat/completions"_L1))
        return url;
    return url + "/chat/completions"_L1;
}

QByteArray chatCompletionsBody(const QString &model, const QList<model::ChatTurn> &messages,
                               const std::optional<QString> &groundingContext)
{
    // The system prompt comes first. Every turn follows with its own role, system turns included,
    // unlike the other two protocols.
    QJsonArray sent{message(u"system"_s, memorySystemPrompt(groundingContext))};
    for (const model::ChatTurn &turn : messages)
        sent.append(message(turn.role, turn.content));
    QJsonObject body;
    body.insert(u"model"_s, model);
    body.insert(u"messages"_s, sent);
    // No streaming, so the reply is one JSON document that chatCompletionsReplyText can decode.
    body.insert(u"stream"_s, false);
    return compact(body);
}

QByteArray anthropicMessagesBody(const QString &model, const QList<model::ChatTurn> &messages,
                                 const std::optional<QString> &groundingContext, bool webSearch)
{
    QJsonObject body;
    body.insert(u"model"_s, model);
    // The Anthropic Messages API requires max_tokens; this caps the answer at 2048 tokens.
    body.insert(u"max_tokens"_s, 2048);
    body.insert(u"system"_s, memorySystemPrompt(groundingContext));
    body.insert(u"messages"_s, userAndAssistantTurns(messages));
    // The search tool is only offered on request, and max_uses limits it to three searches per
    // request.
    if (webSearch) {
        QJsonObject search = tool(u"web_search_20250305"_s);
        search.insert(u"name"_s, u"web_search"_s);
        search.insert(u"max_uses"_s, 3);
        body.insert(u"tools"_s, QJsonArray{search});
    }
    return compact(body);
}

QByteArray responsesBody(const QString &model, const QList<model::ChatTurn> &messages,
                         const std::optional<QString> &groundingContext)
{
    QJsonObject body;
    body.insert(u"model"_s, model);
    body.insert(u"instructions"_s, memorySystemPrompt(groundingContext));
    body.insert(u"input"_s, userAndAssistantTurns(messages));
    // Here the search tool is always offered, not opt-in as it is for Anthropic.
    body.insert(u"tools"_s, QJsonArray{tool(u"web_search"_s)});
    return compact(body);
}

ApiResult<QString> chatCompletionsReplyText(const QByteArray &reply)
{
    ApiResult<CompletionReply> decoded = decodeReply<CompletionReply>(reply);
    if (!decoded)
        return decoded.error();
    // No choice gives an empty text as success, not an error.
    if (decoded->choices.isEmpty())
        return QString();
    // Returned as sent: no trimming, unlike the other two protocols.
    return decoded->choices.first().message.content;
}

ApiResult<QString> anthropicReplyText(const QByteArray &reply)
{
    ApiResult<AnthropicReply> decoded = decodeReply<AnthropicReply>(reply);
    if (!decoded)
        return decoded.error();
    // An error object wins even when content is present. Its text is the message, else the type,
    // else a fixed phrase, and it is always reported as status 500.
    if (const std::optional<AnthropicError> &error = decoded->error) {
        const QString text = error->message.value_or(error->type.value_or(u"Anthropic error"_s));
        return ApiError::http(500, text);
    }
    QStringList texts;
    // Blocks of any type that carry text are kept, in their order.
    for (const AnthropicBlock &block : decoded->content.value_or(QList<AnthropicBlock>())) {
        if (block.text)
            texts.append(*block.text);
    }
    // For example, blocks "a" and "b\n" give "a\nb".
    return engine::trimmed(texts.join(u'\n'), engine::Trim::BlanksAndLineBreaks);
}

ApiResult<QString> responsesReplyText(const QByteArray &reply)
{
    ApiResult<ResponsesReply> decoded = decodeReply<ResponsesReply>(reply);
    if (!decoded)
        return decoded.error();
    QStringList texts;
    for (const ResponsesItem &item : decoded->output.value_or(QList<ResponsesItem>())) {
        // Only items of type "message" hold answer text; any other item is skipped.
        if (item.type != "message"_L1)
            continue;
        for (const ResponsesPart &part : item.content.value_or(QList<ResponsesPart>())) {
            // A part must be output_text and also carry text to count.
            if (part.type == "output_text"_L1 && part.text)
                texts.append(*part.text);
        }
    }
    // Parts are joined across all message items, then trimmed once.
    return engine::trimmed(texts.join(u'\n'), engine::Trim::BlanksAndLineBreaks);
}

} // namespace olvane::api
