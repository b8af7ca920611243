/*
 * Joins an exported message's string pieces into one trimmed, length-limited text, turns a walked
 * document into an ImportResult, and tries the ChatGPT reader before the Claude one.
 */
#include "model/chatimport/ExportReading.h"

#include "engine/Trim.h"
#include "model/chatimport/ImportText.h"

namespace olvane::model::chatimport {

namespace {

// Exact UTF-16 length of well-formed UTF-8: one unit per lead byte, two for four-byte sequences.
qsizetype utf16Length(QByteArrayView utf8)
{
    qsizetype length = 0;
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        // Continuation bytes (10xxxxxx) add nothing and leads from 0xF0 add one more: C3 A9 counts
        // 1, and F0 xx xx xx counts 1 + 1 = 2.
        length += ((b & 0xc0) != 0x80) + (b >= 0xf0);
    }
    return length;
}

} // namespace

QString exportedMessageText(const JsonString *pieces, qsizetype count)
{
    if (count == 0)
        return {};
    // One unit for each space between pieces.
    qsizetype capacity = count - 1;
    for (qsizetype i = 0; i < count; ++i)
        capacity += pieces[i].hasEscapes() ? pieces[i].maxDecodedSize() : utf16Length(pieces[i].raw());
    QString text(capacity, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = QLatin1Char(' ');
        out = pieces[i].decodeInto(out);
    }
    // Escaped pieces were sized by an upper bound, so the string is cut back to what was actually
    // written.
    text.truncate(out - text.constData());
    text = engine::trimmed(std::move(text), engine::Trim::BlanksAndLineBreaks);
    keepFirstCharacters(text, kMaxExportedMessageLength);
    return text;
}

ImportResult exportResult(JsonReader &json, bool arrayOfObjects, QList<ImportedTurn> turns, QString source)
{
    ImportResult result;
    result.source = std::move(source);
    if (!json.finish())
        result.jsonError = json.errorString();
    else if (arrayOfObjects)
        result.turns = std::move(turns);
    if (result.turns.isEmpty())
        result.error = QStringLiteral("No user/assistant turn pairs found in that file.");
    return result;
}

} // namespace olvane::model::chatimport

namespace olvane::model {

ImportResult ConversationImportParser::parseExportFile(QByteArrayView data)
{
    ImportResult chatGPT = parseChatGPTExport(data);
    // A JSON error returns here instead of parsing the same bytes a second time.
    if (chatGPT.hasTurns() || !chatGPT.jsonError.isEmpty())
        return chatGPT;
    return parseClaudeExport(data);
}

} // namespace olvane::model
