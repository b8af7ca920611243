#pragma once

#include "api/RequestContext.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace olvane::api {
class ApiClient;
}

namespace olvane::pages {

// How an action ended, in one sentence the user can read without the page ("Imported 1,000 of
// 1,000 turns.", "Could not delete tenant acme: …").
struct ActionOutcome {
    bool failed = false;
    QString message;
    // A failure's cause alone ("HTTP 500: disk full"), for a view opened on the record meanwhile to
    // show in its own line, as the view that started the action would have; empty when the message
    // is all there is.
    QString reason;

    // What a view shows of a failure in its own line: the reason, or the whole sentence.
    QString shownReason() const { return reason.isEmpty() ? message : reason; }

    static ActionOutcome success(QString message = {}) { return {false, std::move(message), {}}; }
    static ActionOutcome failure(QString message, QString reason = {}) { return {true, std::move(message), std::move(reason)}; }
};

// Whether an action is long enough (an import, a sign-in, a restore) for its end to be told even
// when it succeeded.
enum class ActionSpan { brief, lengthy };

// What starts an action: its key (one action of one record, "team/delete-tenant/acme") and the
// object that shows its outcome (a page state, or the page that outlives a detail pane).
struct ActionStart {
    QString key;
    QPointer<QObject> shownBy;
    ActionSpan span = ActionSpan::brief;
};

// The application's actions: what the user confirmed that changes the engine, a configuration
// file or stored data. They belong to the application, not to a page: their requests go out in
// this context, which the application keeps until it quits, so leaving a page, hiding the window
// or picking another row never ends them half-way. An action whose key is running is refused.
// When an action ends and the object that shows it is gone, or the editors that show it are not
// on screen, a failed or long one becomes one notification for the tray.
//
// An action's work takes its inputs when it starts (by value, never a page's request context)
// and reaches its page only through a QPointer checked after every co_await.
class ActionContext : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<QCoro::Task<ActionOutcome>()>;

    explicit ActionContext(api::ApiClient *api, QObject *parent = nullptr);
    ~ActionContext() override;

    // The context for the requests of actions. Its owner is this object.
    api::RequestContext requests() const;

    // Starts work under start.key unless an action with that key runs; answers whether it started.
    // work is kept until it ends, so a lambda's captures outlive every co_await inside it.
    bool run(ActionStart start, Work work);
    // The same, completing when the action ended, with how it ended; nullopt when refused. What a
    // button that shows the work in progress awaits.
    QCoro::Task<std::optional<ActionOutcome>> perform(ActionStart start, Work work);
    bool isRunning(const QString &key) const;
    bool isIdle() const { return m_running.isEmpty(); }
    // Whether any running action's key begins with prefix ("import/").
    bool isRunningUnder(const QString &prefix) const;
    // view shows the outcome of the action key, whichever view started it (an editor opened again
    // on the record): shown is called with the outcome of each run that ends while view exists.
    // While such a view is on screen (isOnScreen) the tray is told nothing, since the user sees it
    // where they look; one that is not, in a window closed or minimised, shows it when seen again,
    // and the tray tells it now, as when no view exists. An object that started the action and is
    // one of these views counts only while on screen too. Without shown, the view follows the
    // outcome by other means.
    void showOutcomeIn(QObject *view, const QString &key, std::function<void(const ActionOutcome &)> shown = {});
    // Whether the user sees view: the nearest widget of it, itself or an ancestor (a state's view),
    // is on screen (ui::isOnScreen). An object without one is not.
    static bool isOnScreen(const QObject *view);

Q_SIGNALS:
    void started(const QString &key);
    void finished(const QString &key, const olvane::pages::ActionOutcome &outcome);
    // An action ended with nobody to show it: one sentence for the tray, failed telling a failure
    // from the end of a long action that succeeded.
    void notificationRequested(const QString &title, const QString &message, bool failed);

private:
    struct Running;
    struct OutcomeAwaiter;
    bool begin(const std::shared_ptr<Running> &running);
    QCoro::Task<> drive(std::shared_ptr<Running> running);
    // Whether the outcome of running reaches the user without the tray.
    bool shownToUser(const Running &running);
    void dropGoneOutcomeViews();

    QPointer<api::ApiClient> m_api;
    QHash<QString, std::shared_ptr<Running>> m_running;
    QMultiHash<QString, QPointer<QObject>> m_outcomeViews;
};

} // namespace olvane::pages

Q_DECLARE_METATYPE(olvane::pages::ActionOutcome)
