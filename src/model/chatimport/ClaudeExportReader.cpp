#include "model/chatimport/ConversationImportParser.h"
#include "model/chatimport/ExportReading.h"
#include "model/chatimport/TurnPairer.h"

#include <QVarLengthArray>

#include <optional>

namespace olvane::model {

namespace {

using wire::JsonReader;
using wire::JsonString;

struct Message {
    bool fromUser = false;
    QString text;
};

// Walks a Claude export: an array of conversations, each holding its messages in order under
// `chat_messages`, each message with a `sender` and its text in `content` blocks or in `text`.
class ClaudeExportReader
{
public:
    explicit ClaudeExportReader(QByteArrayView data)
        : m_json(data)
    {
    }

    ImportResult read()
    {
        chatimport::TurnPairer pairer;
        QList<Message> messages;
        const bool arrayOfObjects = chatimport::readArrayOfObjects(m_json, [&] {
            if (!readConversation(messages))
                return;
            for (Message &message : messages)
                pairer.addMessage(message.fromUser, std::move(message.text));
            pairer.endConversation();
        });
        return chatimport::exportResult(m_json, arrayOfObjects, pairer.takeTurns(), QStringLiteral("claude_import"));
    }

private:
    // False when the conversation has no usable message list. A repeated key counts once, with its
    // last value, here and below.
    bool readConversation(QList<Message> &messages)
    {
        bool hasMessages = false;
        messages.clear();
        m_json.readObject([&](const JsonString &key) {
            if (!key.equals(QLatin1StringView("chat_messages")))
                return false;
            messages.clear();
            hasMessages = chatimport::readArrayOfObjects(m_json, [&] {
                if (std::optional<Message> message = readMessage())
                    messages.append(std::move(*message));
            });
            return true;
        });
        return hasMessages;
    }

    std::optional<Message> readMessage()
    {
        JsonString sender;
        bool hasSender = false;
        QVarLengthArray<JsonString, 4> blockTexts;
        bool hasContent = false;
        JsonString text;
        bool hasText = false;
        m_json.readObject([&](const JsonString &key) {
            if (key.equals(QLatin1StringView("sender"))) {
                hasSender = m_json.readStringOrSkip(sender);
            } else if (key.equals(QLatin1StringView("content"))) {
                blockTexts.clear();
                hasContent = readContentTexts(blockTexts);
            } else if (key.equals(QLatin1StringView("text"))) {
                hasText = m_json.readStringOrSkip(text);
            } else {
                return false;
            }
            return true;
        });
        if (m_json.failed() || !hasSender)
            return std::nullopt;
        const bool fromUser = sender.equals(QLatin1StringView("human"));
        if (!fromUser && !sender.equals(QLatin1StringView("assistant")))
            return std::nullopt;
        // Content blocks win over `text` whenever they can be read, even when they hold no text.
        QString messageText = hasContent ? chatimport::exportedMessageText(blockTexts.constData(), blockTexts.size())
                                         : chatimport::exportedMessageText(&text, hasText ? 1 : 0);
        if (messageText.isEmpty())
            return std::nullopt;
        return Message{fromUser, std::move(messageText)};
    }

    // The texts of the "text" blocks of `content`, in order. False when `content` is not an array
    // of objects.
    bool readContentTexts(QVarLengthArray<JsonString, 4> &texts)
    {
        return chatimport::readArrayOfObjects(m_json, [&] {
            JsonString type;
            bool hasType = false;
            JsonString text;
            bool hasText = false;
            m_json.readObject([&](const JsonString &key) {
                if (key.equals(QLatin1StringView("type")))
                    hasType = m_json.readStringOrSkip(type);
                else if (key.equals(QLatin1StringView("text")))
                    hasText = m_json.readStringOrSkip(text);
                else
                    return false;
                return true;
            });
            if (hasType && hasText && type.equals(QLatin1StringView("text")))
                texts.append(text);
        });
    }

    JsonReader m_json;
};

} // namespace

ImportResult ConversationImportParser::parseClaudeExport(QByteArrayView data)
{
    return ClaudeExportReader(data).read();
}

} // namespace olvane::model
