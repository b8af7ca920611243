/*
 * Runs settings work through the shared ActionContext under string keys and reports how saves
 * ended. runSectionAction and performSectionAction hand work to the context, and runSave wraps a
 * synchronous save as that work. runTableSave builds such a save, which clears, fills or confirms
 * a SaveStatus. followSectionActions lets a page watch keys by prefix, and engineRestart returns a
 * callback that restarts the engine and puts any failure on a SaveStatus.
 */
#include "pages/settings/SectionActions.h"

#include "engine/KeychainStore.h"
#include "pages/environment/EngineRestart.h"
#include "pages/environment/PageEnvironment.h"

#include <QPointer>

namespace olvane::pages {

namespace {

// Every pointer is guarded because the restart is awaited: the action context, engine or status
// may be gone when it resumes. Only a failure is shown; success leaves status as it was.
QCoro::Task<> restartShownBy(QPointer<ActionContext> actions, QPointer<EngineControl> engine, QPointer<SaveStatus> status)
{
    const ActionOutcome outcome = co_await restartEngine(actions, engine, status);
    if (status && outcome.failed)
        status->setError(outcome.message);
}

} // namespace

bool runSectionAction(ActionContext *actions, QObject *section, const QString &key, ActionContext::Work work, ActionSpan span)
{
    // Without an action context nothing runs and the answer is false.
    return actions && actions->run(ActionStart{key, section, span}, std::move(work));
}

QCoro::Task<std::optional<ActionOutcome>> performSectionAction(ActionContext *actions, QObject *section, const QString &key,
                                                               const ActionContext::Work &work, ActionSpan span)
{
    // Returns an already finished task yielding nullopt, so callers can co_await the result the
    // same way with or without a context.
    if (!actions)
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    return actions->perform(ActionStart{key, section, span}, work);
}

bool runSave(ActionContext *actions, QObject *section, const QString &key, std::function<ActionOutcome()> save)
{
    // The save runs inside a coroutine that returns at once, which fits the context's Work type
    // without every caller writing one.
    ActionContext::Work work = [save = std::move(save)]() -> QCoro::Task<ActionOutcome> { co_return save(); };
    return runSectionAction(actions, section, key, std::move(work));
}

void followSectionActions(ActionContext *actions, QObject *receiver, const QString &prefix,
                          std::function<void(const QString &key, const std::optional<ActionOutcome> &ended)> onChange)
{
    if (!actions)
        return;
    // Both connections use receiver as their context, so they end when receiver is destroyed.
    QObject::connect(actions, &ActionContext::started, receiver, [prefix, onChange](const QString &key) {
        if (key.startsWith(prefix))
            onChange(key, std::nullopt);
    });
    QObject::connect(actions, &ActionContext::finished, receiver, [prefix, onChange](const QString &key, const ActionOutcome &outcome) {
        if (key.startsWith(prefix))
            onChange(key, outcome);
    });
}

SaveStatus::SaveStatus(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_saved(new SavedFlag(shownFor, std::move(scheduler), this))
{
    // The flag is a child of this status, and its changes are reported through the status's own
    // changed signal.
    connect(m_saved, &SavedFlag::changed, this, &SaveStatus::changed);
}

void SaveStatus::setError(std::optional<QString> error)
{
    // Setting the same error, or nullopt twice, emits nothing.
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

bool runTableSave(ActionContext *actions, SaveStatus *status, const QString &key, const QString &what,
                  std::function<engine::SaveResult()> write, std::function<void()> then)
{
    // The work may run after status is gone, so the lambda holds a guarded pointer and checks it
    // before each use.
    const QPointer<SaveStatus> shown(status);
    return runSave(actions, status, key, [shown, what, write = std::move(write), then = std::move(then)] {
        if (shown)
            shown->setError(std::nullopt);
        // A SaveResult that tests true carries the failure. For what "proxy table", the outcome
        // reads "Could not save proxy table: " followed by the failure's description.
        if (const engine::SaveResult failed = write()) {
            if (shown)
                shown->setError(failed->description());
            return ActionOutcome::failure(QStringLiteral("Could not save %1: %2").arg(what, failed->description()));
        }
        // then() runs only after a successful write, and after the confirmation is raised.
        if (shown)
            shown->raiseSaved();
        if (then)
            then();
        return ActionOutcome::success();
    });
}

std::optional<QString> sessionOnlySentence(const engine::PrefWrite &write, const QString &done)
{
    // A write that lasts needs no notice, so the sentence is asked for only when it does not.
    if (write.lasts())
        return std::nullopt;
    return write.sessionOnlySentence(done);
}

std::function<void()> engineRestart(ActionContext *actions, EngineControl *engine, SaveStatus *status)
{
    // The callback starts restartShownBy and returns without waiting for it; each call starts a
    // new restart.
    return [actions = QPointer<ActionContext>(actions), engine = QPointer<EngineControl>(engine), status = QPointer<SaveStatus>(status)] {
        restartShownBy(actions, engine, status);
    };
}

} // namespace olvane::pages
