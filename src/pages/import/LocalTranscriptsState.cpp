#include "pages/import/LocalTranscriptsState.h"

#include "api/IngestApi.h"

#include <QPointer>

namespace olvane::pages {

QString scanResultLine(const api::TranscriptScanReport &report)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    if (report.dryRun)
        return QStringLiteral("Preview: ") + n(report.queued) + QStringLiteral(" turns would be imported from ") + n(report.resources)
            + QStringLiteral(" transcripts (") + n(report.duplicates) + QStringLiteral(" already present, ") + n(report.skippedSecret)
            + QStringLiteral(" skipped for containing credentials).");
    return QStringLiteral("Imported ") + n(report.queued) + QStringLiteral(" new turns from ") + n(report.resources)
        + QStringLiteral(" transcripts. ") + n(report.duplicates) + QStringLiteral(" already present; ") + n(report.skippedSecret)
        + QStringLiteral(" skipped for containing credentials.");
}

LocalTranscriptsState::LocalTranscriptsState(std::function<api::RequestContext()> requests, std::function<QCoro::Task<>()> refreshQueue,
                                             QObject *parent)
    : QObject(parent)
    , m_requests(std::move(requests))
    , m_refreshQueue(std::move(refreshQueue))
{ }

QStringList LocalTranscriptsState::directories() const
{
    QStringList roots;
    if (m_settings)
        for (const auto &source : m_settings->availableSources)
            roots += source.defaultRoots;
    return roots;
}

void LocalTranscriptsState::keepFailure(const api::ApiError &error)
{
    // A cancelled request means the page went away, not that the engine refused.
    if (error.kind() != api::ApiError::Kind::Cancelled)
        m_error = error.description();
}

void LocalTranscriptsState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::refreshSettings()
{
    QPointer<LocalTranscriptsState> self(this);
    auto reply = co_await api::IngestApi(m_requests()).transcriptImportSettings();
    if (!self)
        co_return;
    if (reply) {
        m_settings = reply.value();
        m_error.reset();
    } else if (reply.error().kind() != api::ApiError::Kind::Cancelled) {
        m_settings.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::setImportEnabled(bool enabled)
{
    if (m_busy)
        co_return;
    QPointer<LocalTranscriptsState> self(this);
    setBusy(true);
    QStringList sources;
    QStringList includeDirs;
    if (enabled && m_settings) {
        for (const auto &source : m_settings->availableSources) {
            sources.append(source.sourceId);
            includeDirs += source.defaultRoots;
        }
    }
    auto reply = co_await api::IngestApi(m_requests()).setTranscriptImport(enabled, sources, includeDirs);
    if (!self)
        co_return;
    if (reply) {
        m_settings = reply.value();
        m_error.reset();
    } else {
        keepFailure(reply.error());
    }
    setBusy(false);
}

QCoro::Task<> LocalTranscriptsState::runScan(bool dryRun)
{
    if (m_busy)
        co_return;
    QPointer<LocalTranscriptsState> self(this);
    setBusy(true);
    auto reply = co_await api::IngestApi(m_requests()).scanTranscripts(std::nullopt, dryRun);
    if (!self)
        co_return;
    if (reply) {
        m_lastScan = reply.value();
        m_error.reset();
        Q_EMIT changed();
        co_await m_refreshQueue();
        if (!self)
            co_return;
    } else {
        keepFailure(reply.error());
    }
    setBusy(false);
}

void LocalTranscriptsState::askToPurge()
{
    m_confirmingPurge = purgedSource;
    Q_EMIT changed();
}

void LocalTranscriptsState::cancelPurge()
{
    if (!m_confirmingPurge)
        return;
    m_confirmingPurge.reset();
    Q_EMIT changed();
}

void LocalTranscriptsState::confirmPurge()
{
    const std::optional<QString> source = std::exchange(m_confirmingPurge, std::nullopt);
    if (source)
        purge(*source);
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::purge(QString source)
{
    if (m_busy)
        co_return;
    QPointer<LocalTranscriptsState> self(this);
    setBusy(true);
    auto reply = co_await api::IngestApi(m_requests()).purgeTranscriptSource(source);
    if (!self)
        co_return;
    if (reply) {
        m_lastScan.reset();
        if (reply.value().deleted == 0)
            m_error = QStringLiteral("Nothing was imported from that source.");
        else
            m_error.reset();
        Q_EMIT changed();
        co_await m_refreshQueue();
        if (!self)
            co_return;
    } else {
        keepFailure(reply.error());
    }
    setBusy(false);
}

} // namespace olvane::pages
