#include "pages/onboarding/ConnectionCheck.h"

#include "api/ApiClient.h"
#include "engine/KeychainStore.h"
#include "model/MemoryRecords.h"
#include "pages/onboarding/OnboardingState.h"

#include <coroutine>

namespace olvane::pages {

namespace {

// Suspends for a delay on the scheduler, so that a test's clock ends it at once when it moves on.
struct Pause {
    const DelayScheduler &scheduler;
    std::chrono::milliseconds delay;
    QObject *context;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        scheduler(delay, context, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<ActionOutcome> checkConnection(api::RequestContext requests, QString url, QString token, QPointer<OnboardingState> wizard,
                                           DelayScheduler scheduler, QObject *pauses)
{
    // Whatever goes wrong (no answer, 503, not a health record) counts as "not up yet".
    for (int failures = 0;;) {
        const auto health = co_await requests.get<model::HealthResponse>(QStringLiteral("/health"));
        if (health)
            break;
        const Pause retry{scheduler, OnboardingState::retryPause, pauses};
        co_await retry;
        if (++failures >= OnboardingState::maxAttempts) {
            const QString error = token.isEmpty() ? OnboardingState::noTokenText : OnboardingState::engineNotStartedText;
            if (wizard)
                wizard->checkFinished(error);
            co_return ActionOutcome::failure(error);
        }
    }
    if (token.isEmpty()) {
        if (wizard)
            wizard->checkFinished(OnboardingState::noTokenText);
        co_return ActionOutcome::failure(OnboardingState::noTokenText);
    }
    const engine::PrefWrite write = engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, token)
        | engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, url);
    if (!write.lasts()) {
        const QString sessionOnly =
            write.sessionOnlySentence(QStringLiteral("Connected to the engine at %1, but its admin token is kept").arg(url));
        // Connected all the same; the wizard stays on the step so that this is read.
        if (wizard)
            wizard->checkSucceeded(sessionOnly);
        co_return ActionOutcome::failure(sessionOnly);
    }
    if (wizard)
        wizard->checkSucceeded();
    const Pause advance{scheduler, OnboardingState::advancePause, pauses};
    co_await advance;
    if (wizard)
        wizard->checkPauseEnded();
    co_return ActionOutcome::success(QStringLiteral("Connected to the engine at %1.").arg(url));
}

} // namespace olvane::pages
