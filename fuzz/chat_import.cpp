// The chat-history readers: any bytes give turns or one sentence saying why there are none, never
// both, and every turn holds a user message and the reply to it.

#include "FuzzSupport.h"

#include "model/chatimport/ConversationImportParser.h"

using namespace olvane;

namespace {

void checkResult(const model::ImportResult &result)
{
    OLVANE_FUZZ_EXPECT(result.error.isEmpty() == result.hasTurns());
    for (const model::ImportedTurn &turn : result.turns)
        OLVANE_FUZZ_EXPECT(!turn.userMessage.isEmpty() && !turn.assistantResponse.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytes(data, size);
    checkResult(model::ConversationImportParser::parseChatGPTExport(bytes));
    checkResult(model::ConversationImportParser::parseClaudeExport(bytes));
    checkResult(model::ConversationImportParser::parseExportFile(bytes));
    checkResult(model::ConversationImportParser::parsePastedTranscript(fuzz::text(data, size)));
    return 0;
}
