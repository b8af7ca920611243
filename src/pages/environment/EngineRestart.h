#pragma once

#include "engine/LaunchResult.h"
#include "pages/environment/ActionContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

class EngineControl;

// The engine's restart, whichever page asks for it: one at a time.
extern const QString engineRestartAction;

// "Could not restart the engine: " and why, for a restart that did not happen.
QString notRestartedSentence(const engine::LaunchResult &result);

// Restarts the engine through supervisor as an action of the application's, shown by shownBy. The
// outcome says whether the supervisor restarted it ("Engine restarted.") or why not ("Could not
// restart the engine: …"), also when the action could not start because a restart runs.
QCoro::Task<ActionOutcome> restartEngine(ActionContext *actions, EngineControl *supervisor, QObject *shownBy);

// The "Restart now" prompt of a page whose saves take effect when the engine next starts. A save
// raises it; "Restart now" drops it at once, and a restart that did not happen raises it again
// with the reason, so the user can try again.
class RestartPrompt : public QObject
{
    Q_OBJECT
public:
    RestartPrompt(ActionContext *actions, EngineControl *supervisor, QObject *parent = nullptr);

    bool isRaised() const { return m_raised; }
    // Why the last restart did not happen; cleared when the next one is asked for.
    const std::optional<QString> &failure() const { return m_failure; }

    void raise();
    QCoro::Task<> restartNow();

Q_SIGNALS:
    void changed();

private:
    QPointer<ActionContext> m_actions;
    QPointer<EngineControl> m_engine;
    bool m_raised = false;
    std::optional<QString> m_failure;
};

} // namespace olvane::pages
