#pragma once

#include "pages/environment/SavedFlag.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace olvane::api {
class ApiClient;
}

namespace olvane::pages {

class OnboardingState;

// The wizard's wait for the local engine: up to ten health requests 0.7 s apart, then, with an
// admin token, the connection saved. It belongs to the engine client, not the wizard, so the
// connection is saved even when the wizard has ended meanwhile; the wizard only hears of it.
class ConnectionCheck : public QObject
{
    Q_OBJECT
public:
    // Starts a check; it deletes itself when done, or goes with the client.
    static ConnectionCheck *start(api::ApiClient *client, QString url, QString token, QPointer<OnboardingState> wizard,
                                  DelayScheduler scheduler);

private:
    ConnectionCheck(api::ApiClient *client, QString url, QString token, QPointer<OnboardingState> wizard,
                    DelayScheduler scheduler);

    QCoro::Task<> attempt();
    void failedAttempt();
    void succeeded();
    void end(std::optional<QString> error);

    QPointer<api::ApiClient> m_client;
    QString m_url;
    QString m_token;
    QPointer<OnboardingState> m_wizard;
    DelayScheduler m_scheduler;
    int m_failures = 0;
};

} // namespace olvane::pages
