/*
 * Builds a synthetic ChatGPT-style conversations.json in memory, sized to a byte target, for
 * benchmarks that read one. generate() repeatedly calls conversation(), which writes a mapping of
 * nodes: a root with no message, then alternating user and assistant messages, with occasional
 * tool calls, image parts and alternate replies. Each message goes through message(), and all text
 * comes from prose() and id(). Every random choice draws from one generator with a fixed seed, so
 * a given target always yields the same bytes. The counts of conversations and message nodes are
 * ready once generate() has returned.
 */
#pragma once

// A conversations.json shaped like a real ChatGPT export, for the benchmarks that read one.

#include <QByteArray>

#include <iterator>
#include <random>

namespace olvane::bench {

class ExportGenerator
{
public:
    // The target is a lower bound: writing stops at the first conversation boundary at or past it.
    explicit ExportGenerator(qsizetype targetBytes)
        : m_target(targetBytes)
    { }

    QByteArray generate()
    {
        // Reserves 2% over the target, since the last conversation runs past it.
        m_out.reserve(m_target + m_target / 50);
        m_out += "[";
        while (m_out.size() < m_target) {
            // m_conversations is still zero before the first conversation, so only later ones get
            // a leading separator.
            if (m_conversations > 0)
                m_out += ",\n";
            conversation();
        }
        m_out += "]\n";
        // Moves the buffer out, leaving m_out empty in the generator.
        return std::move(m_out);
    }

    int conversations() const { return m_conversations; }
    int nodes() const { return m_nodes; }

private:
    // Both bounds are inclusive, so pick(0, 15) has 16 outcomes and pick(0, 6) == 0 happens one
    // time in 7. Every call advances the shared generator, so the order of calls fixes the output.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Returns 36 characters in the 8-4-4-4-12 layout of a textual UUID: dashes at positions 8, 13,
    // 18 and 23 and random lowercase hex everywhere else.
    QByteArray id()
    {
        static const char hex[] = "0123456789abcdef";
        QByteArray text(36, '-');
        for (int i = 0; i < 36; ++i) {
            if (i != 8 && i != 13 && i != 18 && i != 23)
                text[i] = hex[pick(0, 15)];
        }
        return text;
    }

    // Prose with the things real messages hold: line breaks, quotes, markdown, code, accents,
    // dashes and emoji, some written as \u escapes the way Python's json module writes them.
    QByteArray prose(int words)
    {
        static const char *const vocabulary[] = {"the",
                                                 "memory",
                                                 "engine",
                                                 "keeps",
                                                 "what",
                                                 "you",
                                                 "said",
                                                 "about",
                                                 "coffee",
                                                 "and",
                                                 "trips",
                                                 "**bold**",
                                                 "`code()`",
                                                 "caf\xC3\xA9",
                                                 "na\\u00efve",
                                                 "\xE2\x80\x94",
                                                 "\\\"quoted\\\"",
                                                 "Lisbon",
                                                 "function",
                                                 "return",
                                                 "value;",
                                                 "\xF0\x9F\x98\x8A",
                                                 "\\ud83d\\ude00",
                                                 "r\xC3\xA9sum\xC3\xA9",
                                                 "a",
                                                 "to",
                                                 "of",
                                                 "in",
                                                 "is",
                                                 "it",
                                                 "that",
                                                 "for",
                                                 "on",
                                                 "with",
                                                 "as",
                                                 "this",
                                                 "be",
                                                 "at",
                                                 "by"};
        QByteArray text;
        // Estimates about seven bytes per word plus separator; this only sizes the buffer.
        text.reserve(words * 7);
        for (int i = 0; i < words; ++i) {
            // Separators are written as JSON escapes (backslash and n), not raw newlines, so the
            // text can go straight inside a JSON string. A paragraph break comes one time in 25;
            // otherwise a line break comes one time in 13, and a space the rest of the time.
            if (i > 0)
                text += pick(0, 24) == 0 ? "\\n\\n" : (pick(0, 12) == 0 ? "\\n" : " ");
            text += vocabulary[pick(0, int(std::size(vocabulary)) - 1)];
        }
        return text;
    }

    // Writes one "id": {...} entry of the mapping and counts it as a node. The caller writes the
    // ", " before it. parts must already be the contents of a JSON array, and an empty child gives
    // an empty children list.
    void message(const QByteArray &nodeId, const char *role, const QByteArray &parts, double time, const char *recipient,
                 const QByteArray &parent, const QByteArray &child)
    {
        ++m_nodes;
        m_out += "\"" + nodeId + "\": {\"id\": \"" + nodeId + "\", \"message\": {\"id\": \"" + nodeId + "\", \"author\": {\"role\": \""
            + role + "\", \"name\": null, \"metadata\": {}}, \"create_time\": " + QByteArray::number(time, 'f', 6)
            + ", \"update_time\": null, \"content\": {\"content_type\": \"text\", \"parts\": [" + parts
            + "]}, \"status\": \"finished_successfully\", \"end_turn\": true, \"weight\": 1.0, \"metadata\": "
              "{\"citations\": [], \"content_references\": [], \"gizmo_id\": null, \"message_type\": null, "
              "\"model_slug\": \"gpt-4o\", \"default_model_slug\": \"gpt-4o\", \"parent_id\": \""
            + parent + "\", \"request_id\": \"" + id().left(16)
            + "\", \"timestamp_\": \"absolute\", \"finish_details\": "
              "{\"type\": \"stop\", \"stop_tokens\": [200002]}, \"is_complete\": true}, \"recipient\": \""
            + recipient + "\", \"channel\": null}, \"parent\": \"" + parent + "\", \"children\": ["
            + (child.isEmpty() ? QByteArray() : "\"" + child + "\"") + "]}";
    }

    void conversation()
    {
        ++m_conversations;
        // Each conversation starts an hour after the previous one: the third starts at 1.6e9 + 3 ×
        // 3600 = 1600010800 seconds.
        const double start = 1.6e9 + m_conversations * 3600.0;
        const QByteArray conversationId = id();
        m_out += "{\"title\": \"" + prose(4) + "\", \"create_time\": " + QByteArray::number(start, 'f', 6)
            + ", \"update_time\": " + QByteArray::number(start + 900, 'f', 6) + ", \"mapping\": {";
        const QByteArray root = id();
        m_out += "\"" + root + "\": {\"id\": \"" + root + "\", \"message\": null, \"parent\": null, \"children\": []}";
        QByteArray parent = root;
        double time = start;
        // Each exchange adds a user node whose child is the main assistant reply. That reply
        // becomes the next exchange's parent, so the conversation forms one chain that ends at
        // current_node.
        const int exchanges = pick(2, 24);
        for (int i = 0; i < exchanges; ++i) {
            const QByteArray user = id();
            const QByteArray assistant = id();
            m_out += ", ";
            message(user, "user", "\"" + prose(pick(5, 80)) + "\"", time += pick(5, 60), "all", parent, assistant);
            // One exchange in 7 saves a memory. The two extra nodes hang off the user message and
            // have no children.
            if (pick(0, 6) == 0) {
                // The model saves a memory: an assistant message to the tool, then the tool's answer.
                m_out += ", ";
                message(id(), "assistant", "\"" + prose(12) + "\"", time += 1, "bio", user, QByteArray());
                m_out += ", ";
                message(id(), "tool", "\"Model set context updated.\"", time += 1, "assistant", user, QByteArray());
            }
            const bool image = pick(0, 9) == 0;
            // One reply in 41 is long, at 900 to 1500 words. The rest run from 20 to 400 words.
            const int replyWords = pick(0, 40) == 0 ? pick(900, 1500) : pick(20, 400);
            // One reply in 10 has three parts: a short text, an image pointer object and the reply
            // text.
            const QByteArray parts = image
                ? "\"" + prose(20) + "\", {\"content_type\": \"image_asset_pointer\", \"asset_pointer\": \"file-service://file-"
                    + id().left(12) + "\", \"size_bytes\": 183222, \"width\": 1024, \"height\": 768}, \"" + prose(replyWords) + "\""
                : "\"" + prose(replyWords) + "\"";
            m_out += ", ";
            message(assistant, "assistant", parts, time += pick(2, 30), "all", user, QByteArray());
            // One exchange in 9 adds a second assistant reply under the same user message, off the
            // main chain.
            if (pick(0, 8) == 0) {
                m_out += ", ";
                message(id(), "assistant", "\"" + prose(pick(20, 200)) + "\"", time += 20, "all", user, QByteArray());
            }
            parent = assistant;
        }
        // parent now holds the last main assistant reply, or the root if there were no exchanges,
        // and is written as current_node.
        m_out += "}, \"moderation_results\": [], \"current_node\": \"" + parent
            + "\", \"plugin_ids\": null, "
              "\"conversation_id\": \""
            + conversationId
            + "\", \"conversation_template_id\": null, \"gizmo_id\": null, "
              "\"is_archived\": false, \"safe_urls\": [], \"default_model_slug\": \"gpt-4o\", \"id\": \""
            + conversationId + "\"}";
    }

    qsizetype m_target;
    QByteArray m_out;
    // The fixed seed makes each run generate identical bytes for the same target.
    std::mt19937 m_random{20240501};
    int m_conversations = 0;
    int m_nodes = 0;
};

} // namespace olvane::bench
