/*
 * Builds the JSON inputs for the import tests as raw bytes. Two export shapes are generated from a
 * turn count and a text prefix. There is also a stats reply for the ingest queue and a settings
 * reply listing two sources. jsonString quotes each text the generators embed, and writeFile puts
 * a fixture on disk inside a temporary directory so the page can read it by path.
 */
#pragma once

#include "support/HttpPeer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Small chat-history exports and engine answers for the import page's tests.
namespace olvane::importtest {

// Wraps text in double quotes and puts a backslash before each quote and backslash, so the text
// a"b becomes "a\"b". Every other character is copied as UTF-8 unchanged.
inline QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\';
        out += QString(c).toUtf8();
    }
    return out + "\"";
}

// A ChatGPT conversations.json: one conversation holding `turns` question-and-answer pairs whose
// texts are "<prefix> question i" and "<prefix> answer i".
inline QByteArray chatGptExport(int turns, const QString &prefix = QStringLiteral("GPT"))
{
    QByteArray nodes;
    for (int i = 0; i < turns; ++i) {
        for (const bool user : {true, false}) {
            if (!nodes.isEmpty())
                nodes += ',';
            const QString text =
                QStringLiteral("%1 %2 %3").arg(prefix, user ? QStringLiteral("question") : QStringLiteral("answer")).arg(i);
            // Each node's key and create_time follow its position in the conversation. For i = 1
            // the question is node n2 with create_time 3 and the answer is n3 with create_time 4,
            // so times rise turn by turn.
            nodes += "\"n" + QByteArray::number(i * 2 + (user ? 0 : 1)) + "\":{\"message\":{\"author\":{\"role\":\""
                + (user ? "user" : "assistant") + "\"},\"content\":{\"parts\":[" + jsonString(text)
                + "]},\"create_time\":" + QByteArray::number(i * 2 + (user ? 0 : 1) + 1) + "}}";
        }
    }
    return "[{\"title\":\"t\",\"mapping\":{" + nodes + "}}]";
}

// A Claude conversations export with `turns` pairs, which the ChatGPT reader finds nothing in.
inline QByteArray claudeExport(int turns, const QString &prefix = QStringLiteral("Claude"))
{
    QByteArray messages;
    for (int i = 0; i < turns; ++i) {
        if (!messages.isEmpty())
            messages += ',';
        messages += "{\"sender\":\"human\",\"text\":" + jsonString(QStringLiteral("%1 question %2").arg(prefix).arg(i)) + "},";
        messages += "{\"sender\":\"assistant\",\"text\":" + jsonString(QStringLiteral("%1 answer %2").arg(prefix).arg(i)) + "}";
    }
    return "[{\"uuid\":\"c\",\"chat_messages\":[" + messages + "]}]";
}

// Returns the written path, or an empty string when the file can't be opened or is written short.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

inline test::HttpResponse queueStats(int pending, const QByteArray &backend)
{
    return test::HttpResponse::json("{\"pending\":" + QByteArray::number(pending) + ",\"llm_backend\":\"" + backend + "\"}");
}

inline const QByteArray twoSourceSettings =
    R"({"enabled":false,"sources":[],"include_dirs":[],"available_sources":[
        {"source_id":"claude_code","display_name":"Claude Code","default_roots":["/home/ada/.claude/projects","/home/ada/.config/claude/projects"]},
        {"source_id":"codex","display_name":"Codex","default_roots":["/home/ada/.codex/sessions"]}]})";

} // namespace olvane::importtest
