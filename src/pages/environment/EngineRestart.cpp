/*
 * Runs an engine restart as an application action and turns the launch result into an outcome
 * sentence, and RestartPrompt drives that from a page. restartEngine wraps the supervisor's
 * restart in work that perform() runs under the single engineRestartAction key, so a request made
 * while one runs is refused and reported as a restart already under way. RestartPrompt clears its
 * raised flag and failure before it awaits the restart. It raises itself again with the message
 * only when the outcome failed and the prompt still exists.
 */
#include "pages/environment/EngineRestart.h"

#include "pages/environment/PageEnvironment.h"

namespace olvane::pages {

const QString engineRestartAction = QStringLiteral("engine/restart");

QString notRestartedSentence(const engine::LaunchResult &result)
{
    return QStringLiteral("Could not restart the engine: ") + result.problem();
}

QCoro::Task<ActionOutcome> restartEngine(ActionContext *actions, EngineControl *supervisor, QObject *shownBy)
{
    // Every path ends here, so both sentences come from the launch result alone: a running result
    // gives "Engine restarted.", any other gives its problem behind the fixed prefix.
    const auto ended = [](const engine::LaunchResult &result) {
        return result.isRunning() ? ActionOutcome::success(QStringLiteral("Engine restarted."))
                                  : ActionOutcome::failure(notRestartedSentence(result));
    };
    if (!actions)
        co_return ended(engine::LaunchResult::unsupervised());
    // The work may run after the supervisor is destroyed; the guarded pointer lets it report
    // unsupervised then instead of dereferencing a dead object.
    const QPointer<EngineControl> control(supervisor);
    const ActionContext::Work work = [control, ended]() -> QCoro::Task<ActionOutcome> {
        if (!control)
            co_return ended(engine::LaunchResult::unsupervised());
        const engine::LaunchResult result = co_await control->restart();
        co_return ended(result);
    };
    const ActionStart start{engineRestartAction, shownBy};
    const std::optional<ActionOutcome> outcome = co_await actions->perform(start, work);
    // A nullopt from perform() means the start was refused, which with a context present is read
    // as another restart already running.
    co_return outcome.value_or(ended(engine::LaunchResult::refused(QStringLiteral("A restart is already under way."))));
}

RestartPrompt::RestartPrompt(ActionContext *actions, EngineControl *supervisor, QObject *parent)
    : QObject(parent)
    , m_actions(actions)
    , m_engine(supervisor)
{ }

void RestartPrompt::raise()
{
    m_raised = true;
    Q_EMIT changed();
}

QCoro::Task<> RestartPrompt::restartNow()
{
    // The prompt may be destroyed while the restart is awaited; self tells afterwards whether
    // members may still be touched.
    const QPointer<RestartPrompt> self(this);
    m_raised = false;
    m_failure.reset();
    Q_EMIT changed();
    const ActionOutcome outcome = co_await restartEngine(m_actions, m_engine, this);
    // A successful restart leaves the prompt dropped; only a failure raises it again, with its
    // reason.
    if (!self || !outcome.failed)
        co_return;
    m_raised = true;
    m_failure = outcome.message;
    Q_EMIT changed();
}

} // namespace olvane::pages
