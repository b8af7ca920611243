/*
 * Holds the transcripts section's data and runs its requests to the engine through IngestApi. The
 * settings read and the preview use the page's m_reads context directly. The switch, the scan and
 * the purge are wrapped as Work lambdas and handed to ActionContext::perform under keys starting
 * with actionPrefix, and m_startedHere records the keys this object launched. Every coroutine
 * checks a QPointer to itself after each await, so a reply that arrives after destruction touches
 * nothing. Visible changes end with changed(), and actionEnded presents outcomes of actions this
 * object did not start.
 */
#include "pages/import/LocalTranscriptsState.h"

#include "api/IngestApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

// Both wordings use the same four counts. For example, a dry run with queued 5, resources 2,
// duplicates 1 and skippedSecret 0 gives "Preview: 5 turns would be imported from 2 transcripts (1
// already present, 0 skipped for containing credentials)."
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

// A single shared string, so actionEnded can recognise a purge that deleted nothing by comparing
// its outcome message with this text.
const QString &LocalTranscriptsState::nothingImported()
{
    static const QString text = u"Nothing was imported from that source."_s;
    return text;
}

LocalTranscriptsState::LocalTranscriptsState(std::function<api::RequestContext()> reads, ActionContext *actions,
                                             std::function<QCoro::Task<>()> refreshQueue, QObject *parent)
    : QObject(parent)
    , m_reads(std::move(reads))
    , m_actions(actions)
    , m_refreshQueue(std::move(refreshQueue))
{ }

// Roots are concatenated in source order, with duplicates kept. The list is empty while no
// settings are loaded.
QStringList LocalTranscriptsState::directories() const
{
    QStringList roots;
    if (m_settings)
        for (const auto &source : m_settings->availableSources)
            roots += source.defaultRoots;
    return roots;
}

// Counts this object's own preview, plus any action whose key starts with actionPrefix that the
// ActionContext reports as running, whoever started it.
bool LocalTranscriptsState::isBusy() const
{
    return m_previewing || (m_actions && m_actions->isRunningUnder(actionPrefix));
}

void LocalTranscriptsState::showFailure(const api::ApiError &error)
{
    // A cancelled request means the page went away, not that the engine refused.
    if (error.kind() == api::ApiError::Kind::Cancelled)
        return;
    // The description stays until a successful settings read, scan or switch resets it.
    m_error = error.description();
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::refreshSettings()
{
    QPointer<LocalTranscriptsState> self(this);
    auto reply = co_await api::IngestApi(m_reads()).transcriptImportSettings();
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

QCoro::Task<std::optional<ActionOutcome>> LocalTranscriptsState::perform(const QString &key, const ActionContext::Work &work,
                                                                         ActionSpan span)
{
    // Without an ActionContext this returns an already finished task yielding nullopt and records
    // nothing.
    if (!m_actions)
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    // The key is recorded first so that actionEnded knows this object has already shown the
    // outcome itself.
    m_startedHere.insert(key);
    return m_actions->perform(ActionStart{key, this, span}, work);
}

QCoro::Task<> LocalTranscriptsState::setImportEnabled(bool enabled)
{
    if (isBusy() || !m_actions)
        co_return;
    const QPointer<LocalTranscriptsState> self(this);
    const api::RequestContext requests = m_actions->requests();
    QStringList sources;
    QStringList includeDirs;
    // Switching off, or switching on with no settings loaded, sends empty source and directory
    // lists.
    if (enabled && m_settings) {
        for (const auto &source : m_settings->availableSources) {
            sources.append(source.sourceId);
            includeDirs += source.defaultRoots;
        }
    }
    // The lambda captures copies and a QPointer, because a brief action may still finish after
    // this object is gone. Settings are applied only if self survives.
    const ActionContext::Work work = [self, requests, enabled, sources, includeDirs]() -> QCoro::Task<ActionOutcome> {
        auto reply = co_await api::IngestApi(requests).setTranscriptImport(enabled, sources, includeDirs);
        if (!reply) {
            if (self)
                self->showFailure(reply.error());
            co_return ActionOutcome::failure((enabled ? u"Could not turn on the import of local transcripts: "_s
                                                      : u"Could not turn off the import of local transcripts: "_s)
                                             + ui::humanMessage(reply.error()));
        }
        if (self) {
            self->m_settings = reply.value();
            self->m_error.reset();
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success();
    };
    co_await perform(switchAction, work, ActionSpan::brief);
}

QCoro::Task<> LocalTranscriptsState::runScan(bool dryRun)
{
    if (isBusy())
        co_return;
    // The preview needs no ActionContext, so it branches off before the m_actions check.
    if (dryRun) {
        co_await preview();
        co_return;
    }
    if (!m_actions)
        co_return;
    const QPointer<LocalTranscriptsState> self(this);
    const api::RequestContext requests = m_actions->requests();
    const ActionContext::Work work = [self, requests]() -> QCoro::Task<ActionOutcome> {
        auto reply = co_await api::IngestApi(requests).scanTranscripts(std::nullopt, false);
        if (!reply) {
            if (self)
                self->showFailure(reply.error());
            co_return ActionOutcome::failure(u"Could not scan the local transcripts: "_s + ui::humanMessage(reply.error()));
        }
        const QString line = scanResultLine(reply.value());
        // showScan awaits the queue refresh, so the action and isBusy() stay on until the queue
        // figures are read again.
        if (self)
            co_await self->showScan(line);
        co_return ActionOutcome::success(line);
    };
    // An import of transcripts can take a while: its result is told even when the page is gone.
    co_await perform(scanAction, work, ActionSpan::lengthy);
}

QCoro::Task<> LocalTranscriptsState::preview()
{
    QPointer<LocalTranscriptsState> self(this);
    // Set before the read so isBusy() disables the switch, scan and purge while the preview runs.
    m_previewing = true;
    Q_EMIT changed();
    auto reply = co_await api::IngestApi(m_reads()).scanTranscripts(std::nullopt, true);
    if (!self)
        co_return;
    if (reply)
        co_await showScan(scanResultLine(reply.value()));
    else
        showFailure(reply.error());
    // Checked again because showScan awaited the queue refresh. A failed preview also clears the
    // flag.
    if (!self)
        co_return;
    m_previewing = false;
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::showScan(QString line)
{
    // A new result replaces any earlier error line.
    m_resultLine = std::move(line);
    m_error.reset();
    Q_EMIT changed();
    // Busy until the queue figures are read again.
    co_await m_refreshQueue();
}

void LocalTranscriptsState::askToPurge()
{
    // Only purgedSource is ever offered for confirmation.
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
    // The exchange closes the confirmation before the purge starts, whatever the purge then does.
    // The purge's task is not awaited, and changed() is emitted even when nothing was pending.
    const std::optional<QString> source = std::exchange(m_confirmingPurge, std::nullopt);
    if (source)
        purge(*source);
    Q_EMIT changed();
}

QCoro::Task<> LocalTranscriptsState::purge(QString source)
{
    if (isBusy() || !m_actions)
        co_return;
    const QPointer<LocalTranscriptsState> self(this);
    const api::RequestContext requests = m_actions->requests();
    const ActionContext::Work work = [self, requests, source]() -> QCoro::Task<ActionOutcome> {
        auto reply = co_await api::IngestApi(requests).purgeTranscriptSource(source);
        if (!reply) {
            if (self)
                self->showFailure(reply.error());
            co_return ActionOutcome::failure(u"Could not delete what was imported from Claude Code: "_s + ui::humanMessage(reply.error()));
        }
        // For example, deleted 3 gives the outcome "Deleted 3 memories imported from Claude
        // Code.", and deleted 0 gives the nothingImported() text.
        const bool nothing = reply.value().deleted == 0;
        if (self)
            co_await self->showPurge(nothing);
        co_return ActionOutcome::success(nothing ? nothingImported()
                                                 : u"Deleted %1 memories imported from Claude Code."_s.arg(reply.value().deleted));
    };
    // Deleting everything an import brought can take a while: its end is told even when the page
    // is gone.
    const QString key = purgeAction(source);
    co_await perform(key, work, ActionSpan::lengthy);
}

QCoro::Task<> LocalTranscriptsState::showPurge(bool nothingDeleted)
{
    // The result line is cleared. Only a purge that found nothing shows a notice, through the
    // error line, and a deletion count reaches only the action's outcome.
    m_resultLine.reset();
    m_error = nothingDeleted ? std::optional<QString>(nothingImported()) : std::nullopt;
    Q_EMIT changed();
    co_await m_refreshQueue();
}

void LocalTranscriptsState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // One this section started has shown its result already; busy() changed either way.
    if (!m_startedHere.remove(key)) {
        if (outcome.failed) {
            m_error = outcome.message;
        } else if (key == switchAction) {
            refreshSettings();
        } else if (key == scanAction) {
            showScan(outcome.message);
        } else {
            showPurge(outcome.message == nothingImported());
        }
    }
    Q_EMIT changed();
}

} // namespace olvane::pages
