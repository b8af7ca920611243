/*
 * Holds the lifecycle page's data and runs its work: loading the memories of the selected state,
 * moving single memories, the engine's lifecycle pass, and pack export and import. Loads take a
 * ticket so only the newest reply writes the list. The other four go through perform, which marks
 * the key in m_startedHere, hands the work to the shared action context and rethrows a failure the
 * work stored. actionEnded then tells this page's own actions, which already updated the page,
 * from those an earlier page started, which cause a reload and set the pack line. Transfer
 * progress objects sit on the action context under the export and import keys, so a reopened page
 * can find and follow them.
 */
#include "pages/lifecycle/LifecycleState.h"

#include "api/MemoriesApi.h"
#include "api/PacksApi.h"
#include "engine/OffMainThread.h"
#include "model/GraphemeText.h"
#include "pages/lifecycle/PackTransfer.h"
#include "ui/LoadState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

// followActions subscribes to every key under this prefix, and each key below starts with it, so
// actionEnded hears of all of them.
const QString actionPrefix = u"lifecycle/"_s;
const QString exportKey = u"lifecycle/export-pack"_s;
const QString importKey = u"lifecycle/import-pack"_s;
const QString passKey = u"lifecycle/pass"_s;

// One key per memory: moves of different memories can run side by side, while a second move of the
// same memory is refused.
QString moveKey(const QString &id)
{
    return u"lifecycle/move/"_s + id;
}

// Lets go of a transfer's progress when its work ends, however it ends.
struct ProgressEnd {
    QPointer<packs::TransferProgress> progress;
    ~ProgressEnd()
    {
        // The QPointer is null once the progress is gone, so nothing is deleted twice; deleteLater
        // defers the deletion to the event loop rather than deleting inside the running work.
        if (progress)
            progress->deleteLater();
    }
};

} // namespace

const QStringList &lifecycleStates()
{
    // The order is fixed: the first entry is the state selected when the page opens.
    static const QStringList states{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
    return states;
}

QString lifecycleLabel(const QString &state)
{
    return model::capitalizedWords(state);
}

QStringList moveTargets(const QString &lifecycle)
{
    QStringList targets = lifecycleStates();
    // removeAll leaves all five in place when lifecycle is not one of them.
    targets.removeAll(lifecycle);
    return targets;
}

QString passLine(const api::LifecycleReport &report)
{
    return u"Pass: +"_s + QString::number(report.activated) + u" activated \u00b7 "_s + QString::number(report.archived)
        + u" archived \u00b7 "_s + QString::number(report.expired) + u" expired"_s;
}

QString importanceText(double importance)
{
    // QString::number is independent of the locale: always a full stop.
    return u"imp "_s + QString::number(importance, 'f', 2);
}

LifecycleState::LifecycleState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_selectedState(lifecycleStates().first())
{
    // Following the whole prefix lets actionEnded learn of actions an earlier page started and
    // that end while this page is open.
    followActions(actionPrefix);
    if (ActionContext *context = actions()) {
        // Every action that starts is checked for a transfer progress; followProgress does nothing
        // when none exists under the key.
        connect(context, &ActionContext::started, this, &LifecycleState::followProgress);
        // Transfers an earlier page started.
        followProgress(exportKey);
        followProgress(importKey);
    }
}

void LifecycleState::setSelectedState(const QString &state)
{
    // The same state again sends no signal and starts no reload.
    if (state == m_selectedState)
        return;
    m_selectedState = state;
    Q_EMIT changed();
    reload();
}

LifecycleState::Content LifecycleState::content() const
{
    // The order matters: a list already shown stays shown while it reloads or after a reload
    // fails; loading and error take over only an empty list.
    if (m_loading && m_memories.isEmpty())
        return Content::loading;
    if (m_loadError && m_memories.isEmpty())
        return Content::error;
    if (!m_memories.isEmpty())
        return Content::list;
    return Content::empty;
}

QString LifecycleState::emptyTitle() const
{
    return u"No memories in '"_s + m_selectedState + u"'."_s;
}

QCoro::Task<> LifecycleState::load()
{
    QPointer<LifecycleState> self(this);
    // Every load takes a fresh ticket; a reply whose ticket is no longer the latest is dropped
    // below, so switching quickly from archived to expired cannot end with the archived rows on
    // screen.
    const quint64 ticket = ++m_loadTicket;
    m_loading = true;
    Q_EMIT changed();
    const auto reply = co_await api::MemoriesApi(requests()).memories(std::nullopt, std::nullopt, m_selectedState,
                                                                       false, listLimit);
    // A newer load owns the list now; this reply is for a state no longer asked for.
    if (!self || ticket != m_loadTicket)
        co_return;
    m_loading = false;
    if (reply) {
        // On success the error clears and the revision grows, which tells the view to refill; on
        // failure the old list stays and only the message changes.
        m_memories = reply.value();
        m_loadError.reset();
        ++m_memoriesRevision;
    } else {
        m_loadError = ui::humanMessage(reply.error());
    }
    Q_EMIT changed();
}

QCoro::Task<> LifecycleState::transition(model::MemoryUnit memory, QString state)
{
    const QPointer<LifecycleState> self(this);
    const QString key = moveKey(memory.id);
    // A second move of the same memory while one runs is ignored before any state or error is
    // touched.
    if (isActionRunning(key))
        co_return;
    m_transitionError.reset();
    Q_EMIT changed();
    // Everything the work needs is captured by value, and the page only as a QPointer, because the
    // work may outlive the page.
    const api::RequestContext requests = actionRequests();
    const ActionContext::Work work = [self, requests, id = memory.id, state]() -> QCoro::Task<ActionOutcome> {
        const auto moved = co_await api::MemoriesApi(requests).transitionMemory(id, state);
        if (moved) {
            if (self)
                co_await self->reload();
            co_return ActionOutcome::success();
        }
        const QString reason = ui::humanMessage(moved.error());
        if (self) {
            // The refusal is kept for the view to show next to the list; nothing reloads.
            self->m_transitionError = reason;
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::failure(u"Could not move the memory to "_s + lifecycleLabel(state) + u": "_s + reason);
    };
    // No failure pointer is passed, so a failed move is never rethrown; its reason reaches the
    // user through transitionError instead.
    co_await perform(key, work, ActionSpan::brief, nullptr);
}

QCoro::Task<> LifecycleState::runLifecyclePass()
{
    const QPointer<LifecycleState> self(this);
    const api::RequestContext requests = actionRequests();
    // Shared between the work and perform, so an error the work records is rethrown after the
    // action ends, for the button's alert.
    const auto failure = std::make_shared<std::exception_ptr>();
    const ActionContext::Work work = [self, requests, failure]() -> QCoro::Task<ActionOutcome> {
        const auto report = co_await api::MemoriesApi(requests).applyLifecycle();
        if (!report) {
            *failure = std::make_exception_ptr(report.error());
            co_return ActionOutcome::failure(u"Could not run the lifecycle pass: "_s + report.error().description());
        }
        if (self) {
            // The counts are kept before the reload, so passStatus has them even if this page is
            // gone before the reload ends.
            self->m_lastReport = report.value();
            Q_EMIT self->changed();
            co_await self->reload();
        }
        co_return ActionOutcome::success(passLine(report.value()));
    };
    co_await perform(passKey, work, ActionSpan::brief, failure);
}

void LifecycleState::setExportStatus(std::optional<QString> status)
{
    m_exportStatus = std::move(status);
    // Any new status, including none, belongs to this page, so it is never flagged as an earlier
    // page's failure.
    m_packLineFailed = false;
    Q_EMIT changed();
}

QCoro::Task<> LifecycleState::exportPack()
{
    const QPointer<LifecycleState> self(this);
    if (!m_chooseSaveFile || isExporting())
        co_return;
    // Clears the last result before the dialog opens.
    setExportStatus(std::nullopt);
    // The file is asked for first, so the pack can go to it as the engine sends it.
    const ui::SaveFileChooser choose = m_chooseSaveFile;
    const std::optional<QString> path =
        co_await choose(packs::proposedExportName(QDateTime::currentDateTimeUtc()));
    // Checked again after the dialog: the page may be gone, the user may have cancelled, the
    // action context may be gone, or another export may have started meanwhile.
    if (!self || !path || !actions() || isExporting())
        co_return;
    const api::RequestContext requests = actionRequests();
    // Made under the action context with the export key, the same pair that packLine and
    // followProgress pass to TransferProgress::find.
    const QPointer<packs::TransferProgress> progress = new packs::TransferProgress(actions(), exportKey);
    const auto failure = std::make_shared<std::exception_ptr>();
    const ActionContext::Work work = [self, requests, path = *path, progress, failure]() -> QCoro::Task<ActionOutcome> {
        // Releases the progress when the work ends, on every return path below.
        const ProgressEnd ended{progress};
        const auto writer = std::make_shared<packs::PackFileWriter>(path, progress);
        const auto sent = co_await api::PacksApi(requests).exportPack(u"olvane"_s, false, writer);
        // finish is told whether the engine's send succeeded, and reports its own error and the
        // written manifest.
        const packs::PackFileWriter::Result written = co_await writer->finish(bool(sent));
        if (!sent || written.error) {
            // The disk's own reason when the file could not be written, else the engine's.
            const QString diskFailure = writer->failure();
            if (!sent && diskFailure.isEmpty()) {
                *failure = std::make_exception_ptr(sent.error());
                co_return ActionOutcome::failure(u"Could not export the memory pack: "_s + sent.error().description());
            }
            // With no disk failure at this point the send succeeded, so the writer's own error
            // text is the reason.
            const QString reason = diskFailure.isEmpty() ? written.error.value_or(QString()) : diskFailure;
            *failure = std::make_exception_ptr(std::runtime_error(reason.toStdString()));
            co_return ActionOutcome::failure(u"Could not export the memory pack: "_s + reason);
        }
        // The manifest summary becomes both this page's pack line and the action's success
        // message.
        const QString line = packs::manifestSummaryLine(written.manifest);
        if (self)
            self->setExportStatus(line);
        co_return ActionOutcome::success(u"Exported "_s + QFileInfo(path).fileName() + u": "_s + line);
    };
    co_await perform(exportKey, work, ActionSpan::lengthy, failure);
}

QCoro::Task<> LifecycleState::importPack()
{
    const QPointer<LifecycleState> self(this);
    if (!m_chooseOpenFile || isImporting())
        co_return;
    setExportStatus(std::nullopt);
    const ui::OpenFileChooser choose = m_chooseOpenFile;
    const std::optional<QString> path = co_await choose();
    if (!self || !path || !actions() || isImporting())
        co_return;
    const api::RequestContext requests = actionRequests();
    const QPointer<packs::TransferProgress> progress = new packs::TransferProgress(actions(), importKey);
    const auto failure = std::make_shared<std::exception_ptr>();
    const ActionContext::Work work = [self, requests, path = *path, progress, failure]() -> QCoro::Task<ActionOutcome> {
        const ProgressEnd ended{progress};
        const QString name = QFileInfo(path).fileName();
        const auto failed = [&failure, &name](std::exception_ptr error, const QString &reason) {
            *failure = std::move(error);
            return ActionOutcome::failure(u"Could not import "_s + name + u": "_s + reason);
        };
        // The file is read and classified off the main thread, so a large pack does not block the
        // interface.
        const std::function<packs::PackFile()> read = [path] { return packs::readPackFile(path); };
        packs::PackFile file = co_await engine::offMainThread(read);
        QString line;
        // An unreadable file or one that is not a backup fails with the reader's message; a memory
        // pack is uploaded and merged with progress; an older backup is restored from the plan the
        // reader produced.
        switch (file.kind) {
        case packs::PackFile::Kind::unreadable:
        case packs::PackFile::Kind::notABackup:
            co_return failed(std::make_exception_ptr(std::runtime_error(file.error.toStdString())), file.error);
        case packs::PackFile::Kind::memoryPack: {
            // Upload figures feed the shared progress object only while it still exists.
            const api::PacksApi::Progress sending = [progress](qint64 sent, qint64 total) {
                if (progress)
                    progress->advance(sent, total);
            };
            const auto report = co_await api::PacksApi(requests).importPackFile(path, api::PackImportMode::Merge, false, sending);
            if (!report)
                co_return failed(std::make_exception_ptr(report.error()), report.error().description());
            line = packs::importReportLine(report.value());
            break;
        }
        case packs::PackFile::Kind::legacyBackup: {
            const packs::LegacyRestore restore = co_await packs::restoreLegacyBackup(requests, std::move(*file.plan));
            if (restore.error) {
                const QString reason = restore.failureText();
                co_return failed(std::make_exception_ptr(std::runtime_error(reason.toStdString())), reason);
            }
            line = restore.resultLine();
            break;
        }
        }
        // The status line and the reload need the page; the outcome below still carries the line
        // to the action context either way.
        if (self) {
            self->setExportStatus(line);
            co_await self->reload();
        }
        co_return ActionOutcome::success(line);
    };
    co_await perform(importKey, work, ActionSpan::lengthy, failure);
}

QCoro::Task<bool> LifecycleState::perform(QString key, ActionContext::Work work, ActionSpan span,
                                          std::shared_ptr<std::exception_ptr> failure)
{
    const QPointer<LifecycleState> self(this);
    // Refused when the key already runs, whether this page or another started it.
    if (isActionRunning(key))
        co_return false;
    // Marked before the work starts, so actionEnded skips the reload and status that this page's
    // own work handles itself.
    m_startedHere.insert(key);
    const std::optional<ActionOutcome> outcome = co_await performAction(key, work, span);
    // No outcome: the mark is taken back, touching members only while the page still exists.
    if (!outcome) {
        if (self)
            m_startedHere.remove(key);
        co_return false;
    }
    // Rethrows only when the page still exists, the action failed and the work stored an
    // exception; a move passes no pointer and never throws here.
    if (self && outcome->failed && failure && *failure)
        std::rethrow_exception(*failure);
    co_return true;
}

void LifecycleState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // This page's own work has shown what it did already.
    if (m_startedHere.remove(key))
        return;
    // One an earlier page started: what the engine holds now, and how a transfer ended.
    if (!outcome.failed && key != exportKey)
        reload();
    if (key == exportKey || key == importKey) {
        // Shows how an earlier page's transfer ended, flagging a failure so the view can mark the
        // line.
        m_exportStatus = outcome.message;
        m_packLineFailed = outcome.failed;
    }
}

void LifecycleState::followProgress(const QString &key)
{
    if (packs::TransferProgress *progress = packs::TransferProgress::find(actions(), key))
        connect(progress, &packs::TransferProgress::changed, this, &PageState::changed, Qt::UniqueConnection);
}

bool LifecycleState::isMoving(const QString &memoryId) const
{
    return isActionRunning(moveKey(memoryId));
}

bool LifecycleState::isExporting() const
{
    return isActionRunning(exportKey);
}

bool LifecycleState::isImporting() const
{
    return isActionRunning(importKey);
}

bool LifecycleState::isPassRunning() const
{
    return isActionRunning(passKey);
}

std::optional<QString> LifecycleState::packLine() const
{
    // Import is checked first, so if both transfers run, the pack line shows the import.
    if (isImporting())
        return packs::transferLine(u"Importing\u2026"_s, packs::TransferProgress::find(actions(), importKey), m_progressDelay);
    if (isExporting())
        return packs::transferLine(u"Exporting pack\u2026"_s, packs::TransferProgress::find(actions(), exportKey), m_progressDelay);
    return m_exportStatus;
}

std::optional<QString> LifecycleState::passStatus() const
{
    // The starting page's button shows its own pass running.
    if (isPassRunning() && !m_startedHere.contains(passKey))
        return u"Running lifecycle pass\u2026"_s;
    // With no pass from an earlier page running, the last counts this page kept, or nothing before
    // its first pass.
    return m_lastReport ? std::optional<QString>(passLine(*m_lastReport)) : std::nullopt;
}

} // namespace olvane::pages
