#pragma once

#include "api/RequestContext.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/PageEnvironment.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::pages {

// The state half of a page: what the page shows, its loads and its actions, with no widgets, so
// tests drive it directly. The view half (PageView) observes changed() and updates its widgets.
//
// It owns the page's reads: every load goes through requests(), whose owner is this object, so
// destroying the state (leaving the page) ends them Cancelled. Its actions (writes the user
// confirmed) run in the application's action context instead (runAction()), so they finish
// whatever the user does next. It holds the page's one failure sentence, which the view shows as
// a banner above what is listed, or as the whole page when nothing is listed.
class PageState : public QObject
{
    Q_OBJECT
public:
    // When the page loads: the first time it is shown (and, with reloadOnReconnect, once more per
    // change of the monitor's online generation), or every time it comes on screen, its loads
    // ending when it leaves the screen.
    enum class Loading { onFirstShow, onEveryShow };
    Q_ENUM(Loading)
    enum class Reconnect { ignore, reload };
    Q_ENUM(Reconnect)

    explicit PageState(const PageEnvironment &environment, QObject *parent = nullptr);
    PageState(const PageEnvironment &environment, Loading loading, Reconnect reconnect, QObject *parent = nullptr);

    const PageEnvironment &environment() const { return m_environment; }
    // The context every read of the page is sent in. A coroutine takes a copy when it starts,
    // so requests it makes after the page let go of them send nothing.
    const api::RequestContext &requests() const { return m_requests; }

    // The application's action context; null when the environment has none.
    ActionContext *actions() const { return m_environment.actions; }
    // Runs an action this page shows (see ActionContext::run). The work takes its inputs by value
    // and sends its requests in actions()->requests(), never in requests(). False when refused:
    // the same action runs, or there is no action context.
    bool runAction(const QString &key, ActionContext::Work work, ActionSpan span = ActionSpan::brief);
    // The same, completing when the action ended (nullopt when refused).
    // Build the work into a local before the co_await: g++ 12 destroys a lambda made inside a
    // co_await expression twice.
    QCoro::Task<std::optional<ActionOutcome>> performAction(const QString &key, const ActionContext::Work &work,
                                                            ActionSpan span = ActionSpan::brief);
    bool isActionRunning(const QString &key) const;
    // The context an action's work sends its requests in: the action context's (one that sends
    // nothing without an action context). Taken when the action starts.
    api::RequestContext actionRequests() const;

    // The sentence of the last failure, absent when none; the next load clears it at its start.
    const std::optional<QString> &failure() const { return m_failure; }
    // Whether the page lists anything; with nothing listed a failure takes the whole page.
    virtual bool hasContent() const { return true; }
    // A load is running.
    bool isLoading() const { return m_loadsRunning > 0; }
    int reloadsStarted() const { return m_reloadsStarted; }

    Loading loading() const { return m_loading; }
    // The view has come on screen at least once.
    bool hasBeenShown() const { return m_shown; }

    // Loads everything the page shows: clears the failure, then runs load().
    QCoro::Task<> reload();

    // The view came on screen (the first time, or every time for onEveryShow): loads, and from
    // the first time on reloads per change of the online generation where asked.
    void shown();
    // The view left the screen: an onEveryShow page ends the loads it started.
    void hidden();

Q_SIGNALS:
    void changed();

protected:
    // The page's own load; the base counts it and clears the failure before it.
    virtual QCoro::Task<> load();
    void setFailure(std::optional<QString> message);

    // Follows the actions whose keys begin with prefix, whichever page instance started them: emits
    // changed() when one starts or ends and calls actionEnded() when one ends, so a page opened
    // again while its action runs shows it running and then what it did.
    void followActions(const QString &prefix);
    virtual void actionEnded(const QString &key, const ActionOutcome &outcome);

private:
    void watchReachability();
    void renewRequests();

    PageEnvironment m_environment;
    Loading m_loading;
    Reconnect m_reconnect;
    QObject *m_requestOwner = nullptr;
    api::RequestContext m_requests;
    std::optional<QString> m_failure;
    int m_loadsRunning = 0;
    int m_reloadsStarted = 0;
    bool m_shown = false;
    int m_lastGeneration = 0;
};

} // namespace olvane::pages
