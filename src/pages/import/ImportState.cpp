/*
 * Keeps the import page's state: files and pastes parsed into a ReviewTurnModel, chosen turns sent
 * to the engine in batches, and the engine's conversation queue. Every read goes through
 * applyRead, which sets m_reading, parses via runOffMainThread and applies a result only for the
 * newest generation and only while the page exists. A submission runs as work of the action
 * context and can outlive the page; SubmissionProgress carries its count to any import page, and
 * actionEnded records how it ended when this page did not start it. Any change is announced
 * through the changed signal.
 */
#include "pages/import/ImportState.h"

#include "api/IngestApi.h"
#include "pages/import/ImportReading.h"
#include "pages/import/LocalTranscriptsState.h"
#include "pages/import/ReviewTurnModel.h"
#include "pages/import/SubmissionProgress.h"
#include "ui/LoadState.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

const QString ImportState::submitAction = u"import/submit"_s;

ImportState::ImportState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
    , m_turns(new ReviewTurnModel(this))
    , m_transcripts(
          new LocalTranscriptsState([this] { return requests(); }, environment.actions, [this] { return refreshPending(); }, this))
{
    connect(m_turns, &ReviewTurnModel::countsChanged, this, &PageState::changed);
    connect(m_transcripts, &LocalTranscriptsState::changed, this, &PageState::changed);
    followActions(u"import/"_s);
    // A page opened while an import runs follows its progress; so does a page open in a second
    // window when the import starts there.
    followProgress();
    // Each submit start, from this page or another, reconnects to the new progress object.
    if (ActionContext *context = actions())
        connect(context, &ActionContext::started, this, [this](const QString &key) {
            if (key == submitAction)
                followProgress();
        });
}

ImportState::~ImportState() = default;

void ImportState::setPastedText(const QString &text)
{
    if (text == m_pastedText)
        return;
    m_pastedText = text;
    Q_EMIT changed();
}

bool ImportState::canParsePaste() const
{
    // Trimmed, so a paste of only spaces and line breaks leaves parsing off.
    return !m_pastedText.trimmed().isEmpty();
}

QString ImportState::readingText() const
{
    return m_reading ? QStringLiteral("Reading ") + *m_reading + QStringLiteral("…") : QString();
}

void ImportState::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    Q_EMIT changed();
}

QString ImportState::resultLine() const
{
    if (!m_lastResult)
        return {};
    // A reply without a duplicate count reads as 0 here.
    return QStringLiteral("Queued %1, already present %2, rejected %3")
        .arg(m_lastResult->queued)
        .arg(m_lastResult->duplicates.value_or(0))
        .arg(m_lastResult->rejected);
}

bool ImportState::isSubmitting() const
{
    return isActionRunning(submitAction);
}

QString ImportState::progressText() const
{
    // Empty unless the submit action runs and a progress object is found; with 1000 chosen and two
    // batches of 200 sent it reads "Sending 400 of 1000 turns…".
    const SubmissionProgress *progress = isSubmitting() ? SubmissionProgress::running(actions()) : nullptr;
    if (!progress)
        return {};
    return QStringLiteral("Sending %1 of %2 turns…").arg(progress->sent()).arg(progress->total());
}

void ImportState::followProgress()
{
    // UniqueConnection, because this is called from the constructor, on every submit start and
    // from submitImport; without it one step could emit changed several times.
    if (SubmissionProgress *progress = SubmissionProgress::running(actions()))
        connect(progress, &SubmissionProgress::advanced, this, &PageState::changed, Qt::UniqueConnection);
}

QString ImportState::reviewTitle() const
{
    return QStringLiteral("Review (%1/%2 selected)").arg(m_turns->includedCount()).arg(m_turns->rowCount());
}

QString ImportState::importLabel() const
{
    return QStringLiteral("Import %1 turns").arg(m_turns->includedCount());
}

bool ImportState::isExtractionPaused() const
{
    // Needs both: a backend of "none" with an empty queue, or with the count still unknown
    // (value_or(0)), is not paused.
    return m_llmBackend == QStringLiteral("none") && m_pendingCount.value_or(0) >= 1;
}

void ImportState::dismissNoLlmAlert()
{
    if (!m_showNoLlmAlert)
        return;
    m_showNoLlmAlert = false;
    Q_EMIT changed();
}

QCoro::Task<> ImportState::load()
{
    // The page may be destroyed during the await; self is null then and the transcripts refresh is
    // skipped.
    QPointer<ImportState> self(this);
    followReachability();
    co_await refreshPending();
    if (!self)
        co_return;
    co_await m_transcripts->refreshSettings();
}

void ImportState::followReachability()
{
    Reachability *monitor = environment().monitor;
    // A stored generation marks the connection as made, so a second load connects nothing more.
    if (m_seenGeneration || !monitor)
        return;
    m_seenGeneration = monitor->onlineGeneration();
    connect(monitor, &Reachability::onlineGenerationChanged, this, [this](int generation) {
        // A generation already seen changes nothing; any other value is stored and the queue is
        // read again.
        if (generation == m_seenGeneration)
            return;
        m_seenGeneration = generation;
        refreshPending();
    });
}

QCoro::Task<> ImportState::refreshPending()
{
    QPointer<ImportState> self(this);
    auto reply = co_await api::IngestApi(requests()).conversationQueueStats();
    // A failed read keeps the earlier count, backend and alert as they were.
    if (!self || !reply)
        co_return;
    m_pendingCount = reply.value().pending;
    m_llmBackend = reply.value().llmBackend;
    // Raised on every read that finds the queue stuck, so a dismissed alert comes back.
    if (reply.value().pending >= 1 && reply.value().llmBackend == QStringLiteral("none"))
        m_showNoLlmAlert = true;
    Q_EMIT changed();
}

QCoro::Task<> ImportState::chooseFile()
{
    // Without a chooser, or while a read runs, no dialog opens.
    if (isReading() || !m_chooseFile)
        co_return;
    QPointer<ImportState> self(this);
    const std::optional<QString> path = co_await m_chooseFile();
    // A cancelled dialog gives no path.
    if (!self || !path)
        co_return;
    co_await loadExportFile(*path);
}

QCoro::Task<> ImportState::loadExportFile(QString path)
{
    // Only the file name is shown, so "a/b/conversations.json" reads "Reading
    // conversations.json…".
    return applyRead(QFileInfo(path).fileName(), [path] { return readExportFile(path); });
}

void ImportState::handleDrop(const QList<QUrl> &urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    loadExportFile(urls.first().toLocalFile());
}

QCoro::Task<> ImportState::parsePastedTranscript()
{
    // The text is copied into the work, so edits made after this point do not change what is
    // parsed.
    return applyRead(QStringLiteral("pasted text"), [text = m_pastedText] { return pages::parsePastedTranscript(text); });
}

QCoro::Task<> ImportState::applyRead(QString readingName, std::function<ImportOutcome()> work)
{
    // A second read while one runs is refused, not queued.
    if (isReading())
        co_return;
    QPointer<ImportState> self(this);
    // Each read takes a new generation; a result that arrives for an older one is dropped.
    const quint64 generation = ++m_readGeneration;
    // The previous error is cleared first, so it does not stay beside the reading spinner.
    m_parseError.reset();
    m_reading = readingName;
    Q_EMIT changed();
    ImportOutcome outcome = co_await runOffMainThread(std::move(work));
    if (!self || generation != m_readGeneration)
        co_return;
    m_reading.reset();
    // An error leaves the turns and source word already under review in place; only a successful
    // read replaces them.
    if (outcome.error) {
        m_parseError = outcome.error;
    } else {
        m_turns->setTurns(std::move(outcome.turns));
        m_sourceLabel = outcome.source;
    }
    Q_EMIT changed();
}

void ImportState::selectAll()
{
    m_turns->setAllIncluded(true);
}

void ImportState::deselectAll()
{
    m_turns->setAllIncluded(false);
}

QCoro::Task<> ImportState::submitImport()
{
    // Without an action context there is nowhere to run the work, so nothing starts.
    if (isSubmitting() || !actions())
        co_return;
    const QPointer<ImportState> self(this);
    const api::RequestContext requests = actionRequests();
    // The selection and its source word are taken once: turns loaded meanwhile are neither sent
    // nor sent under this word.
    const QList<model::ImportedTurn> chosen = m_turns->includedTurns();
    const QString source = m_sourceLabel;
    // Created against the action context, not this page, so a page opened later can find it while
    // it runs; the QPointer lets the work and the cleanup below see whether it still exists.
    const QPointer<SubmissionProgress> progress = new SubmissionProgress(chosen.size(), actions());
    // The button's alert needs the error itself, not the sentence for the tray.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    m_lastResult.reset();
    m_followedSubmission.reset();
    // Marks the next end of the submit action as this page's own, so actionEnded does not also
    // record it as followed.
    m_submittedHere = true;
    followProgress();

    // Everything is captured by value or through guards, as the work can outlive the page; members
    // are reached only through self after checking it.
    const ActionContext::Work work = [self, requests, chosen, source, progress, failure]() -> QCoro::Task<ActionOutcome> {
        // Deletes the progress on every way out of the work, the failed-batch return included.
        const auto done = qScopeGuard([progress] { delete progress; });
        SubmissionTally tally{chosen.size()};
        // With 450 chosen turns the batches start at 0, 200 and 400 and hold 200, 200 and 50
        // turns.
        for (qsizetype start = 0; start < chosen.size(); start += batchSize) {
            const QList<model::ImportedTurn> batch = chosen.mid(start, batchSize);
            auto reply = co_await api::IngestApi(requests).ingestConversationBatch(batch, source);
            // The first failed batch stops the loop; batches already sent are not taken back, and
            // the tally's sentence reports the stop.
            if (!reply) {
                *failure = reply.error();
                co_return ActionOutcome::failure(tally.stoppedSentence(ui::humanMessage(reply.error())));
            }
            tally.add(reply.value());
            if (progress)
                progress->advance(batch.size());
        }
        // Only a living page records the result and drops the sent turns; the action reports its
        // sentence either way.
        if (self) {
            QSet<QUuid> ids;
            ids.reserve(chosen.size());
            for (const auto &turn : chosen)
                ids.insert(turn.id);
            self->m_lastResult = tally.answered;
            // Removed by id rather than position, since the model may have been reloaded while
            // batches were sent.
            self->m_turns->removeTurns(ids);
            Q_EMIT self->changed();
            co_await self->refreshPending();
        }
        // Turns the engine refused are not stored: the import tells it with the warning of a failure.
        co_return tally.anyRefused() ? ActionOutcome::failure(tally.sentence()) : ActionOutcome::success(tally.sentence());
    };
    // Without an outcome the work's guard may not have run, so the progress is deleted here;
    // through the QPointer this does nothing when it is already gone.
    const std::optional<ActionOutcome> outcome = co_await performAction(submitAction, work, ActionSpan::lengthy);
    if (!outcome)
        delete progress;
    // Rethrown only while the page exists, so the import button can show the failure; the action's
    // outcome already carries the sentence for the tray.
    if (self && *failure)
        throw **failure;
}

void ImportState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // Keys of the local transcripts go to their own state and stop here.
    if (key.startsWith(LocalTranscriptsState::actionPrefix)) {
        m_transcripts->actionEnded(key, outcome);
        return;
    }
    // std::exchange tests and clears the flag in one step: the first submit end after a submission
    // started here is skipped, and later ones are recorded.
    if (key != submitAction || std::exchange(m_submittedHere, false))
        return;
    // Started by an import page closed since: what it did, and the queue it filled.
    m_followedSubmission = outcome;
    refreshPending();
}

} // namespace olvane::pages
