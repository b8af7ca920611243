#pragma once

#include "model/ProfileRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"
#include "ui/Binding.h"
#include "ui/LoadState.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace olvane::pages {

namespace team {
class ActionNote;
}

// The webhooks page without pixels: the registered endpoints, the test and delete actions and
// the short-lived banner that reports them.
//
// Every load shows the spinner until it ends and the last one to end wins. A failed load takes
// the place of the list (the error state with "Retry"); a failed test or delete keeps the list
// and shows the red banner. Each banner message starts its own timer and no timer is cancelled,
// so a timer clears whatever message shows when it fires.
//
// A test, a delete and a create are actions: they finish when the page is left or the window
// hidden, and tell a failure in the tray when the page is gone. A page opened again while one runs
// loads again when it ends.
class WebhooksState : public PageState
{
    Q_OBJECT
public:
    using Endpoints = QList<model::WebhookEndpoint>;
    static constexpr std::chrono::milliseconds bannerShownFor{3000};
    static inline const QString noEventsMessage = QStringLiteral("This webhook has no recognised events to test.");
    static inline const QString deletedMessage = QStringLiteral("Webhook deleted");
    // The payload of a test event, so receivers can tell it from a real one.
    static QMap<QString, QString> testPayload();

    explicit WebhooksState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(),
                           QObject *parent = nullptr);

    const ui::Loadable<Endpoints> &endpoints() const { return m_endpoints; }
    // The page shows its own spinner and error state under its header.
    bool hasContent() const override { return true; }

    const std::optional<QString> &actionMessage() const;
    bool actionSuccess() const;

    // The new-webhook sheet is shown while true.
    ui::Binding<bool> showNew() const { return m_showNew.binding(); }
    // The endpoint whose deletion awaits an answer; writing none answers "Cancel".
    ui::Binding<std::optional<model::WebhookEndpoint>> pendingDelete() const { return m_pendingDelete.binding(); }
    void askDelete(const model::WebhookEndpoint &endpoint) { m_pendingDelete.set(endpoint); }

    // Fires a test event named after the endpoint's first subscription, then reloads.
    QCoro::Task<> test(model::WebhookEndpoint endpoint);
    bool isTesting(const QString &endpointId) const;
    // "Delete" in the confirmation: deletes that endpoint, then reloads.
    QCoro::Task<> deleteEndpoint(model::WebhookEndpoint endpoint);
    bool isDeleting(const QString &endpointId) const;
    // The key of the new-webhook sheet's create; the list loads again once one has ended well.
    static const QString &createKey();
    // Shows the banner; it goes after bannerShownFor, whatever shows by then.
    void flash(const QString &message, bool success);

Q_SIGNALS:
    // The list's load state changed (changed() follows).
    void endpointsChanged();

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    void setEndpoints(ui::Loadable<Endpoints> endpoints);
    QCoro::Task<std::optional<ActionOutcome>> perform(const QString &key, const ActionContext::Work &work);

private:
    ui::Loadable<Endpoints> m_endpoints;
    team::ActionNote *m_note;
    QSet<QString> m_started; // actions this page started and has not seen end
    ui::State<bool> m_showNew{false};
    ui::State<std::optional<model::WebhookEndpoint>> m_pendingDelete;
};

} // namespace olvane::pages
