#pragma once

#include "api/EndpointArea.h"
#include "api/ApiRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace olvane::api {

// Conversation ingest and the engine's transcript importer.
class IngestApi : public EndpointArea
{
public:
    explicit IngestApi(RequestContext context)
        : EndpointArea(std::move(context))
    {
    }

    QCoro::Task<ApiResult<void>> ingestConversation(QString userMessage, QString assistantResponse, QString sessionId) const;
    QCoro::Task<ApiResult<ConversationQueueStats>> conversationQueueStats() const;
    QCoro::Task<ApiResult<qint64>> conversationPendingCount() const;
    QCoro::Task<ApiResult<TranscriptImportSettings>> transcriptImportSettings() const;
    // The settings as the engine reports them after the change (a second request).
    QCoro::Task<ApiResult<TranscriptImportSettings>> setTranscriptImport(bool enabled, QStringList sources,
                                                                         QStringList includeDirs) const;
    QCoro::Task<ApiResult<TranscriptScanReport>> scanTranscripts(std::optional<QString> source, bool dryRun) const;
    QCoro::Task<ApiResult<TranscriptPurgeResult>> purgeTranscriptSource(QString source) const;
    // Every turn is sent, in order; choosing which is the caller's.
    QCoro::Task<ApiResult<BatchIngestResult>> ingestConversationBatch(QList<IngestTurn> turns, QString source) const;
    // Any list of records with userMessage and assistantResponse (the import page's turns).
    template <typename Turns>
        requires(!std::is_same_v<std::decay_t<Turns>, QList<IngestTurn>>)
    QCoro::Task<ApiResult<BatchIngestResult>> ingestConversationBatch(const Turns &turns, QString source) const
    {
        QList<IngestTurn> sent;
        sent.reserve(turns.size());
        for (const auto &turn : turns)
            sent.append({turn.userMessage, turn.assistantResponse});
        return ingestConversationBatch(std::move(sent), std::move(source));
    }

private:
    // The settings read once the change is stored; takes its own copy of the area.
    static QCoro::Task<ApiResult<TranscriptImportSettings>> readBack(IngestApi api, QCoro::Task<ApiResult<void>> put);
};

} // namespace olvane::api
