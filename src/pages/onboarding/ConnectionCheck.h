#pragma once

#include "api/RequestContext.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace olvane::pages {

class OnboardingState;

// The wizard's wait for the local engine: up to ten health requests (in requests) 0.7 s apart,
// then, with an admin token, the connection saved and, 0.45 s later, the wizard moved on. A token
// the secret store refused is kept for this session only: the check ends connected, but failed
// with the sentence that says so, and the wizard stays where it is. It is
// the work of an action of the application, so the connection is saved even when the wizard has
// ended meanwhile; the wizard only hears of it. Its pauses are timed by scheduler and end with
// pauses (which outlives the check).
QCoro::Task<ActionOutcome> checkConnection(api::RequestContext requests, QString url, QString token, QPointer<OnboardingState> wizard,
                                           DelayScheduler scheduler, QObject *pauses);

} // namespace olvane::pages
