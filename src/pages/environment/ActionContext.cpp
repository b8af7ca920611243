#include "pages/environment/ActionContext.h"

#include "api/ApiClient.h"
#include "ui/LoadState.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace olvane::pages {

struct ActionContext::Running {
    ActionStart start;
    Work work;
    std::optional<ActionOutcome> outcome;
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
    return begin(std::make_shared<Running>(Running{std::move(start), std::move(work), std::nullopt}));
}

QCoro::Task<std::optional<ActionOutcome>> ActionContext::perform(ActionStart start, Work work)
{
    const auto running = std::make_shared<Running>(Running{std::move(start), std::move(work), std::nullopt});
    if (!begin(running))
        co_return std::nullopt;
    // Work that never waited has ended inside begin().
    while (!running->outcome)
        co_await qCoro(this, &ActionContext::finished);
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

void ActionContext::follow(QObject *follower, const QString &prefix)
{
    m_followers.append({follower, prefix});
}

bool ActionContext::isFollowed(const QString &key)
{
    m_followers.removeIf([](const auto &follower) { return !follower.first; });
    return std::any_of(m_followers.cbegin(), m_followers.cend(), [&key](const auto &follower) { return key.startsWith(follower.second); });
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
    if (!self)
        co_return;
    m_running.remove(running->start.key);
    running->outcome = outcome;
    const bool unseen = !running->start.shownBy && !isFollowed(running->start.key);
    if (unseen && !outcome.message.isEmpty() && (outcome.failed || running->start.span == ActionSpan::lengthy))
        Q_EMIT notificationRequested(tr("Olvane"), outcome.message);
    Q_EMIT finished(running->start.key, outcome);
}

} // namespace olvane::pages
