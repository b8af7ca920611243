/*
 * Declares the record behind the [embeddings] table and the patcher over it. The schema
 * specialization is only declared here and defined in its source file, so every user links to the
 * one table layout.
 */
#pragma once

#include "engine/config/ConfigPatcher.h"

#include <QMetaType>

namespace olvane::engine {

// These defaults are what readCurrent returns for a missing file, table or key.
struct EmbedderSettings {
    QString backend = QStringLiteral("fastembed");
    QString openaiApiKey;
    QString openaiBaseURL = QStringLiteral("https://api.openai.com/v1");
    QString openaiModel = QStringLiteral("text-embedding-3-small");
    QString fastembedModel = QStringLiteral("BAAI/bge-small-en-v1.5");
    QString ollamaBaseURL = QStringLiteral("http://127.0.0.1:11434");
    QString ollamaModel = QStringLiteral("nomic-embed-text");
    bool operator==(const EmbedderSettings &) const = default;
};

// The [embeddings] table: which embedding backend the engine uses and each backend's settings.
class EmbedderConfigPatcher : public WholeTablePatcher<EmbedderSettings>
{
};

template<>
const TableSchema<EmbedderSettings> &WholeTablePatcher<EmbedderSettings>::schema();

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::EmbedderSettings)
