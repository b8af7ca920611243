#include "pages/onboarding/ConnectionCheck.h"

#include "api/ApiClient.h"
#include "api/RequestContext.h"
#include "engine/KeychainStore.h"
#include "model/MemoryRecords.h"
#include "pages/onboarding/OnboardingState.h"

namespace olvane::pages {

ConnectionCheck *ConnectionCheck::start(api::ApiClient *client, QString url, QString token, QPointer<OnboardingState> wizard,
                                        DelayScheduler scheduler)
{
    auto *check = new ConnectionCheck(client, std::move(url), std::move(token), std::move(wizard), std::move(scheduler));
    check->attempt();
    return check;
}

ConnectionCheck::ConnectionCheck(api::ApiClient *client, QString url, QString token, QPointer<OnboardingState> wizard,
                                 DelayScheduler scheduler)
    : QObject(client)
    , m_client(client)
    , m_url(std::move(url))
    , m_token(std::move(token))
    , m_wizard(std::move(wizard))
    , m_scheduler(std::move(scheduler))
{
}

QCoro::Task<> ConnectionCheck::attempt()
{
    QPointer<ConnectionCheck> self(this);
    // The application's request: leaving the wizard must not end it.
    const api::RequestContext requests(m_client);
    const auto health = co_await requests.get<model::HealthResponse>(QStringLiteral("/health"));
    if (!self)
        co_return;
    if (health)
        succeeded();
    else
        failedAttempt();
}

void ConnectionCheck::failedAttempt()
{
    // Whatever went wrong (no answer, 503, not a health record) counts as "not up yet".
    m_scheduler(OnboardingState::retryPause, this, [this] {
        if (++m_failures >= OnboardingState::maxAttempts)
            end(m_token.isEmpty() ? OnboardingState::noTokenText : OnboardingState::engineNotStartedText);
        else
            attempt();
    });
}

void ConnectionCheck::succeeded()
{
    if (m_token.isEmpty()) {
        end(OnboardingState::noTokenText);
        return;
    }
    engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, m_token);
    engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, m_url);
    if (m_wizard)
        m_wizard->checkSucceeded();
    m_scheduler(OnboardingState::advancePause, this, [this] {
        if (m_wizard)
            m_wizard->checkPauseEnded();
        deleteLater();
    });
}

void ConnectionCheck::end(std::optional<QString> error)
{
    if (m_wizard)
        m_wizard->checkFinished(std::move(error));
    deleteLater();
}

} // namespace olvane::pages
