/*
 * Keeps a page's load bookkeeping and forwards its actions to the application's action context.
 * Reads go through a request context owned by a child object; renewRequests() replaces that
 * object, which ends the old loads while the state lives on. shown() reloads on the first show, or
 * on every show, and on the first show hooks the reachability monitor so that, with
 * Reconnect::reload, each new online generation reloads again. Without an action context the
 * action helpers answer refusal, nullopt, an empty request context or false.
 */
#include "pages/environment/PageState.h"

#include "api/ApiClient.h"

#include <QPointer>

namespace olvane::pages {

PageState::PageState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
{
}

PageState::PageState(const PageEnvironment &environment, Loading loading, Reconnect reconnect, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_loading(loading)
    , m_reconnect(reconnect)
{
    // Gives requests() an owner from construction on, before shown() can start any load.
    renewRequests();
}

void PageState::renewRequests()
{
    // The requests hang off a child object, so a page can end its loads and keep living.
    delete m_requestOwner;
    m_requestOwner = new QObject(this);
    m_requests = api::RequestContext(m_environment.api, m_requestOwner);
}

QCoro::Task<> PageState::reload()
{
    // The state may be destroyed while load() is awaited; the guard keeps the counter from being
    // touched afterwards.
    QPointer<PageState> self(this);
    // m_reloadsStarted only grows, while m_loadsRunning counts overlapping reloads: two reloads
    // started together keep isLoading() true until both have finished.
    ++m_reloadsStarted;
    ++m_loadsRunning;
    m_failure.reset();
    Q_EMIT changed();
    co_await load();
    if (!self)
        co_return;
    // Decremented only when load() returns, so a load that has not completed keeps isLoading()
    // true.
    --m_loadsRunning;
    Q_EMIT changed();
}

QCoro::Task<> PageState::load()
{
    co_return;
}

void PageState::setFailure(std::optional<QString> message)
{
    m_failure = std::move(message);
    Q_EMIT changed();
}

void PageState::shown()
{
    const bool first = !m_shown;
    m_shown = true;
    // Example: an onFirstShow page shown three times loads once; an onEveryShow page loads three
    // times, each time on requests that hidden() renewed.
    if (first || m_loading == Loading::onEveryShow)
        reload();
    if (first)
        watchReachability();
}

void PageState::hidden()
{
    if (m_loading == Loading::onEveryShow)
        renewRequests();
}

bool PageState::runAction(const QString &key, ActionContext::Work work, ActionSpan span)
{
    ActionContext *context = actions();
    return context && context->run(ActionStart{key, this, span}, std::move(work));
}

QCoro::Task<std::optional<ActionOutcome>> PageState::performAction(const QString &key, const ActionContext::Work &work, ActionSpan span)
{
    ActionContext *context = actions();
    // Returns a task that yields nullopt rather than no task, so callers can co_await the result
    // either way.
    if (!context)
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    return context->perform(ActionStart{key, this, span}, work);
}

api::RequestContext PageState::actionRequests() const
{
    const ActionContext *context = actions();
    return context ? context->requests() : api::RequestContext();
}

bool PageState::isActionRunning(const QString &key) const
{
    const ActionContext *context = actions();
    return context && context->isRunning(key);
}

void PageState::followActions(const QString &prefix)
{
    ActionContext *context = actions();
    if (!context)
        return;
    // The connections use this object as context, so they end when the state is destroyed; any
    // instance following the prefix hears actions that other instances started.
    connect(context, &ActionContext::started, this, [this, prefix](const QString &key) {
        if (key.startsWith(prefix))
            Q_EMIT changed();
    });
    connect(context, &ActionContext::finished, this, [this, prefix](const QString &key, const ActionOutcome &outcome) {
        if (!key.startsWith(prefix))
            return;
        // The subclass hook runs before changed(), so the view reads the state the subclass has
        // already updated.
        actionEnded(key, outcome);
        Q_EMIT changed();
    });
}

void PageState::actionEnded(const QString &, const ActionOutcome &) { }

void PageState::watchReachability()
{
    Reachability *monitor = m_environment.monitor;
    if (m_reconnect != Reconnect::reload || !monitor)
        return;
    // Starting from the current generation means only a later generation reloads, not the one
    // already seen.
    m_lastGeneration = monitor->onlineGeneration();
    connect(monitor, &Reachability::onlineGenerationChanged, this, [this](int generation) {
        if (generation == m_lastGeneration)
            return;
        m_lastGeneration = generation;
        reload();
    });
}

} // namespace olvane::pages
