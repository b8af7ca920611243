// Conversation ingest and the engine's transcript importer.
#include "api/IngestApi.h"

#include "api/JsonBody.h"

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {
// Shared by conversationQueueStats and conversationPendingCount: the same GET, decoded whole or
// for its "pending" member only.
const QString conversationStatsPath = u"/v1/ingest/conversation/stats"_s;
// Read with GET and written with PUT at the same path; setTranscriptImport uses both in turn.
const QString transcriptSettingsPath = u"/v1/settings/transcript-import"_s;
// Outside the coroutine: GCC 12 cannot keep an initializer list in a coroutine frame.
QJsonObject transcriptImportBody(bool enabled, const QStringList &sources, const QStringList &includeDirs)
{
    // Both lists are always sent, with an empty list going as [], so a PUT replaces the whole
    // setting rather than part of it.
    return {{u"enabled"_s, enabled},
            {u"sources"_s, QJsonArray::fromStringList(sources)},
            {u"include_dirs"_s, QJsonArray::fromStringList(includeDirs)}};
}

} // namespace

// The space is always "session"; sessionId is sent as given.
QCoro::Task<ApiResult<void>> IngestApi::ingestConversation(QString userMessage, QString assistantResponse, QString sessionId) const
{
    return perform(u"/v1/ingest/conversation"_s, QByteArrayLiteral("POST"),
                   QJsonObject{{u"user_message"_s, userMessage},
                               {u"assistant_response"_s, assistantResponse},
                               {u"session_id"_s, sessionId},
                               {u"space"_s, u"session"_s}});
}

QCoro::Task<ApiResult<ConversationQueueStats>> IngestApi::conversationQueueStats() const
{
    return fetch<ConversationQueueStats>(conversationStatsPath, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<qint64>> IngestApi::conversationPendingCount() const
{
    return fetchMember<qint64>(conversationStatsPath, QByteArrayLiteral("GET"), "pending"_L1);
}

QCoro::Task<ApiResult<TranscriptImportSettings>> IngestApi::transcriptImportSettings() const
{
    return fetch<TranscriptImportSettings>(transcriptSettingsPath, QByteArrayLiteral("GET"));
}

QCoro::Task<ApiResult<TranscriptImportSettings>> IngestApi::setTranscriptImport(bool enabled, QStringList sources,
                                                                                QStringList includeDirs) const
{
    // The body is built outside any coroutine frame and the PUT is handed to readBack. If the PUT
    // fails, its error is the result and no GET follows.
    return readBack(*this, perform(transcriptSettingsPath, QByteArrayLiteral("PUT"), transcriptImportBody(enabled, sources, includeDirs)));
}

QCoro::Task<ApiResult<TranscriptImportSettings>> IngestApi::readBack(IngestApi api, QCoro::Task<ApiResult<void>> put)
{
    const ApiResult<void> stored = co_await std::move(put);
    if (!stored)
        co_return stored.error();
    // A cancelled context sends no read: the call ends Cancelled.
    co_return co_await api.transcriptImportSettings();
}

QCoro::Task<ApiResult<TranscriptScanReport>> IngestApi::scanTranscripts(std::optional<QString> source, bool dryRun) const
{
    QJsonObject body{{u"dry_run"_s, dryRun}};
    // An absent source is left out of the body, not sent as null.
    insertPresent(body, u"source"_s, source);
    return fetch<TranscriptScanReport>(u"/v1/ingest/transcript/scan"_s, QByteArrayLiteral("POST"), body);
}

QCoro::Task<ApiResult<TranscriptPurgeResult>> IngestApi::purgeTranscriptSource(QString source) const
{
    return fetch<TranscriptPurgeResult>(u"/v1/ingest/transcript/purge"_s, QByteArrayLiteral("POST"), QJsonObject{{u"source"_s, source}});
}

QCoro::Task<ApiResult<BatchIngestResult>> IngestApi::ingestConversationBatch(QList<IngestTurn> turns, QString source) const
{
    return fetch<BatchIngestResult>(u"/v1/ingest/conversation/batch"_s, QByteArrayLiteral("POST"),
                                    QJsonObject{{u"turns"_s, model::toJsonValue(turns)}, {u"source"_s, source}});
}

} // namespace olvane::api
