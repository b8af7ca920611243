#include "pages/environment/ActionContext.h"

#include "api/ApiClient.h"
#include "ui/LoadState.h"
#include "ui/OnScreen.h"

#include <QWidget>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace olvane::pages {

struct ActionContext::Running {
    ActionStart start;
    Work work;
    std::optional<ActionOutcome> outcome;
    // Coroutines waiting in perform(), resumed when the work ends.
    std::vector<std::coroutine_handle<>> waiters;
};

// Waits for a running action's outcome. Not qCoro(finished): its queued connection may deliver a
// second, earlier posted emission to an awaiter that the first one already ended and freed.
// It holds a plain pointer, kept alive by perform().
struct ActionContext::OutcomeAwaiter {
    Running *running;
    bool await_ready() const noexcept { return running->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) const { running->waiters.push_back(waiter); }
    void await_resume() const noexcept { }
};

ActionContext::ActionContext(api::ApiClient *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

ActionContext::~ActionContext() = default;

api::RequestContext ActionContext::requests() const
{
    return api::RequestContext(m_api, const_cast<ActionContext *>(this));
}

bool ActionContext::run(ActionStart start, Work work)
{
    return begin(std::make_shared<Running>(Running{std::move(start), std::move(work), std::nullopt, {}}));
}

QCoro::Task<std::optional<ActionOutcome>> ActionContext::perform(ActionStart start, Work work)
{
    const auto running = std::make_shared<Running>(Running{std::move(start), std::move(work), std::nullopt, {}});
    if (!begin(running))
        co_return std::nullopt;
    // Work that never waited has ended inside begin().
    const OutcomeAwaiter ended{running.get()};
    co_await ended;
    co_return running->outcome;
}

bool ActionContext::begin(const std::shared_ptr<Running> &running)
{
    if (m_running.contains(running->start.key))
        return false;
    m_running.insert(running->start.key, running);
    Q_EMIT started(running->start.key);
    drive(running);
    return true;
}

bool ActionContext::isRunning(const QString &key) const
{
    return m_running.contains(key);
}

bool ActionContext::isRunningUnder(const QString &prefix) const
{
    for (auto it = m_running.keyBegin(); it != m_running.keyEnd(); ++it) {
        if (it->startsWith(prefix))
            return true;
    }
    return false;
}

void ActionContext::showOutcomeIn(QObject *view, const QString &key, std::function<void(const ActionOutcome &)> shown)
{
    dropGoneOutcomeViews();
    m_outcomeViews.insert(key, view);
    if (!shown)
        return;
    connect(this, &ActionContext::finished, view, [key, shown = std::move(shown)](const QString &ended, const ActionOutcome &outcome) {
        if (ended == key)
            shown(outcome);
    });
}

void ActionContext::dropGoneOutcomeViews()
{
    m_outcomeViews.removeIf([](QMultiHash<QString, QPointer<QObject>>::iterator view) { return !view.value(); });
}

bool ActionContext::isOnScreen(const QObject *view)
{
    for (const QObject *object = view; object; object = object->parent()) {
        if (object->isWidgetType())
            return ui::isOnScreen(static_cast<const QWidget *>(object));
    }
    return false;
}

bool ActionContext::shownToUser(const Running &running)
{
    dropGoneOutcomeViews();
    const QList<QPointer<QObject>> views = m_outcomeViews.values(running.start.key);
    if (std::any_of(views.cbegin(), views.cend(), [](const QPointer<QObject> &view) { return isOnScreen(view); }))
        return true;
    // An object that shows the outcome by other means (a page's banner or alert) is trusted while it
    // exists; one of the views above only while on screen.
    const QObject *starter = running.start.shownBy;
    return starter && !views.contains(starter);
}

QCoro::Task<> ActionContext::drive(std::shared_ptr<Running> running)
{
    const QPointer<ActionContext> self(this);
    // The frame keeps running (and with it the work's captures) until the work ends.
    ActionOutcome outcome;
    try {
        outcome = co_await running->work();
    } catch (...) {
        outcome = ActionOutcome::failure(ui::humanMessage(std::current_exception()));
    }
    running->outcome = outcome;
    if (self) {
        m_running.remove(running->start.key);
        if (!shownToUser(*running) && !outcome.message.isEmpty() && (outcome.failed || running->start.span == ActionSpan::lengthy))
            Q_EMIT notificationRequested(tr("Olvane"), outcome.message, outcome.failed);
        Q_EMIT finished(running->start.key, outcome);
    }
    // Last: a waiter may run on to anything, this context's end included.
    for (const std::coroutine_handle<> waiter : std::exchange(running->waiters, {}))
        waiter.resume();
}

} // namespace olvane::pages
