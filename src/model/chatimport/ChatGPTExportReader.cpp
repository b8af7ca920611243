#include "model/chatimport/ConversationImportParser.h"
#include "model/chatimport/ExportReading.h"
#include "model/chatimport/TurnPairer.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace olvane::model {

namespace {

using wire::JsonReader;
using wire::JsonString;

// One user or assistant message of a conversation's mapping.
struct Record {
    double time = 0;
    bool fromUser = false;
    QString text;
};

// Walks conversations.json: an array of conversations, each holding its messages as the nodes of
// a `mapping` tree (every branch: edited prompts and regenerated replies included). The nodes are
// ordered by creation time, so the tree's links are never read.
class ChatGPTExportReader
{
public:
    explicit ChatGPTExportReader(QByteArrayView data)
        : m_json(data)
    {
    }

    ImportResult read()
    {
        chatimport::TurnPairer pairer;
        QList<Record> records;
        const bool arrayOfObjects = chatimport::readArrayOfObjects(m_json, [&] {
            if (!readConversation(records))
                return;
            std::stable_sort(records.begin(), records.end(),
                             [](const Record &a, const Record &b) { return a.time < b.time; });
            for (Record &record : records)
                pairer.addMessage(record.fromUser, std::move(record.text));
            pairer.endConversation();
        });
        return chatimport::exportResult(m_json, arrayOfObjects, pairer.takeTurns(), QStringLiteral("chatgpt_import"));
    }

private:
    // False when the conversation has no usable mapping. A repeated key counts once, with its last
    // value, here and below.
    bool readConversation(QList<Record> &records)
    {
        records.clear();
        bool hasMapping = false;
        m_json.readObject([&](const JsonString &key) {
            if (!key.equals(QLatin1StringView("mapping")))
                return false;
            records.clear();
            hasMapping = isObjectAhead();
            if (hasMapping)
                readMapping(records);
            return hasMapping;
        });
        return hasMapping && !m_json.failed();
    }

    void readMapping(QList<Record> &records)
    {
        // Where each node's record went (-1: the node gave none), so that a repeated node key
        // replaces its earlier value. Keys without escapes point into the document.
        QHash<QByteArray, qsizetype> slotByKey;
        m_json.readObject([&](const JsonString &key) {
            std::optional<Record> record;
            if (isObjectAhead())
                record = readNode();
            else
                m_json.skipValue();
            const QByteArray nodeKey = key.hasEscapes()
                ? key.toUtf8()
                : QByteArray::fromRawData(key.raw().data(), key.raw().size());
            const auto earlier = slotByKey.constFind(nodeKey);
            const qsizetype slot = earlier == slotByKey.constEnd() ? -1 : *earlier;
            if (slot >= 0) {
                // A null text marks a record that a later value of its key took back.
                records[slot] = record ? std::move(*record) : Record();
            } else if (record) {
                slotByKey.insert(nodeKey, records.size());
                records.append(std::move(*record));
            } else {
                slotByKey.insert(nodeKey, -1);
            }
            return true;
        });
        records.removeIf([](const Record &record) { return record.text.isEmpty(); });
    }

    std::optional<Record> readNode()
    {
        std::optional<Record> record;
        m_json.readObject([&](const JsonString &key) {
            if (!key.equals(QLatin1StringView("message")))
                return false;
            record.reset();
            if (!isObjectAhead())
                return false;
            record = readMessage();
            return true;
        });
        return record;
    }

    std::optional<Record> readMessage()
    {
        JsonString role;
        bool hasRole = false;
        QVarLengthArray<JsonString, 4> parts;
        double time = 0;
        JsonString recipient;
        bool hasRecipient = false;
        m_json.readObject([&](const JsonString &key) {
            if (key.equals(QLatin1StringView("author"))) {
                hasRole = readAuthorRole(role);
            } else if (key.equals(QLatin1StringView("content"))) {
                parts.clear();
                readContentParts(parts);
            } else if (key.equals(QLatin1StringView("create_time"))) {
                time = 0;
                m_json.readNumberOrSkip(time);
            } else if (key.equals(QLatin1StringView("recipient"))) {
                hasRecipient = m_json.readStringOrSkip(recipient);
            } else {
                return false;
            }
            return true;
        });
        if (m_json.failed() || !hasRole)
            return std::nullopt;
        const bool fromUser = role.equals(QLatin1StringView("user"));
        if (!fromUser && !role.equals(QLatin1StringView("assistant")))
            return std::nullopt;
        // An assistant message addressed to a tool (memory, code, browser) is not a reply to the person.
        if (!fromUser && hasRecipient && !recipient.equals(QLatin1StringView("all")))
            return std::nullopt;
        QString text = chatimport::exportedMessageText(parts.constData(), parts.size());
        if (text.isEmpty())
            return std::nullopt;
        return Record{time, fromUser, std::move(text)};
    }

    bool readAuthorRole(JsonString &role)
    {
        bool hasRole = false;
        if (!isObjectAhead()) {
            m_json.skipValue();
            return hasRole;
        }
        m_json.readObject([&](const JsonString &key) {
            if (!key.equals(QLatin1StringView("role")))
                return false;
            hasRole = m_json.readStringOrSkip(role);
            return true;
        });
        return hasRole;
    }

    // The string parts of `content`; parts of any other type (images, files) are left out.
    void readContentParts(QVarLengthArray<JsonString, 4> &parts)
    {
        if (!isObjectAhead()) {
            m_json.skipValue();
            return;
        }
        m_json.readObject([&](const JsonString &key) {
            if (!key.equals(QLatin1StringView("parts")))
                return false;
            parts.clear();
            if (m_json.peek() != JsonReader::Type::Array)
                return false;
            m_json.enterArray();
            while (m_json.nextElement()) {
                JsonString part;
                if (m_json.readStringOrSkip(part))
                    parts.append(part);
            }
            return true;
        });
    }

    bool isObjectAhead() { return m_json.peek() == JsonReader::Type::Object; }

    JsonReader m_json;
};

} // namespace

ImportResult ConversationImportParser::parseChatGPTExport(QByteArrayView data)
{
    return ChatGPTExportReader(data).read();
}

} // namespace olvane::model
