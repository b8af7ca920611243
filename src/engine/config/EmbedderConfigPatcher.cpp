/*
 * Defines the [embeddings] table layout: seven text keys, each bound to an EmbedderSettings field
 * and written in this order on every save.
 */
#include "engine/config/EmbedderConfigPatcher.h"

namespace olvane::engine {

template<>
const TableSchema<EmbedderSettings> &WholeTablePatcher<EmbedderSettings>::schema()
{
    // Built once, on the first call, as a function-local static, then shared by every later read
    // and write.
    static const TableSchema<EmbedderSettings> table = TableSchema<EmbedderSettings>(QStringLiteral("[embeddings]"))
        .text(QStringLiteral("backend"), &EmbedderSettings::backend)
        .text(QStringLiteral("openai_api_key"), &EmbedderSettings::openaiApiKey)
        .text(QStringLiteral("openai_base_url"), &EmbedderSettings::openaiBaseURL)
        .text(QStringLiteral("openai_model"), &EmbedderSettings::openaiModel)
        .text(QStringLiteral("fastembed_model"), &EmbedderSettings::fastembedModel)
        .text(QStringLiteral("ollama_base_url"), &EmbedderSettings::ollamaBaseURL)
        .text(QStringLiteral("ollama_model"), &EmbedderSettings::ollamaModel);
    return table;
}

} // namespace olvane::engine
