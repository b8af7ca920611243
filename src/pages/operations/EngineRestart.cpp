/*
 * Runs an engine restart as a brief application action tied to shownBy. The engine is held as a
 * QPointer, so the task skips the restart if the engine is gone by the time it runs.
 */
#include "pages/operations/EngineRestart.h"

namespace olvane::pages {

bool restartEngine(const PageEnvironment &environment, QObject *shownBy)
{
    ActionContext *actions = environment.actions;
    if (!actions)
        return false;
    const QPointer<EngineControl> engine = environment.engine;
    return actions->run(ActionStart{QStringLiteral("engine/restart"), shownBy, ActionSpan::brief},
                        [engine]() -> QCoro::Task<ActionOutcome> {
                            if (engine)
                                engine->restart();
                            co_return ActionOutcome::success();
                        });
}

} // namespace olvane::pages
