#pragma once

#include "model/chatimport/ImportedTurn.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace olvane::model {

// What a chat-history reader found. Readers never throw: a file or text they cannot use gives an
// empty list and the sentence to show for it.
struct ImportResult {
    QList<ImportedTurn> turns;
    // The source word the engine gets with these turns: "chatgpt_import", "claude_import" or
    // "pasted_transcript".
    QString source;
    // Set exactly when turns is empty: the sentence to show the person.
    QString error;
    // Set when the bytes are not one valid JSON document: where and why, for the log.
    QString jsonError;

    bool hasTurns() const { return !turns.isEmpty(); }
};

// Readers of chat histories brought from elsewhere. Pure functions of their input: no state, no
// files, no network; safe to run on any thread.
namespace ConversationImportParser {

// A ChatGPT conversations export (conversations.json).
ImportResult parseChatGPTExport(QByteArrayView data);
// A Claude conversations export.
ImportResult parseClaudeExport(QByteArrayView data);
// A transcript pasted as text, with role prefixes ("User:", "Assistant:" …) or alternating paragraphs.
ImportResult parsePastedTranscript(QStringView text);

// An export file of either kind: the ChatGPT reader, then the Claude reader when the first found no
// turn. Bytes that are not JSON are read once only.
ImportResult parseExportFile(QByteArrayView data);

} // namespace ConversationImportParser

} // namespace olvane::model
