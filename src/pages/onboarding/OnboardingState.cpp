/*
 * Drives the first-run wizard. Every step change goes through setStep, whose stepAppeared starts
 * the connection check on the connect step or client detection on the assistants step. The check
 * and each client's wiring run as application actions whose keys start with "onboarding/".
 * m_startedHere holds the keys this instance started, so an action another wizard started ends in
 * followedActionEnded instead. Detection and installation run on pool threads, and a generation
 * number drops detections that finish late. Every state change emits changed().
 */
#include "pages/onboarding/OnboardingState.h"

#include "api/ApiClient.h"
#include "connectors/McpLocalInstaller.h"
#include "engine/EngineHome.h"
#include "engine/KeychainStore.h"
#include "engine/ServerManager.h"
#include "pages/onboarding/ConnectionCheck.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

namespace olvane::pages {

namespace {

// Every wizard action key shares this prefix, so the action listeners below can pick them out with
// startsWith.
const QString actionPrefix = QStringLiteral("onboarding/");
const QString checkAction = actionPrefix + QStringLiteral("connection-check");

QString wireAction(const QString &appId)
{
    // The app id "x" gives "onboarding/wire/x": one key per client, so different clients can be
    // wired at the same time.
    return actionPrefix + QStringLiteral("wire/") + appId;
}

// Runs work on a pool thread and completes on the main thread with its result.
template <typename Result>
QCoro::Task<Result> offMainThread(std::function<Result()> work)
{
    // QPromise cannot be copied, and the pool takes a copyable function, so the lambda shares the
    // promise through a shared_ptr.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        // addResult and then finish complete the future, and that resumes the co_await below with
        // the work's result.
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace

OnboardingState::OnboardingState(const PageEnvironment &environment, std::function<void()> onFinish, OnboardingSetup setup,
                                 QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_onFinish(std::move(onFinish))
    , m_setup(std::move(setup))
{
    // A saved base URL replaces the default in the input; with none saved, defaultUrl stays.
    if (const auto stored = engine::KeychainStore::getPref(api::ApiClient::baseUrlPreferenceKey))
        m_urlInput = *stored;
    // A wizard shown again while an earlier one's check or wiring runs shows it running, then its end.
    if (ActionContext *actions = m_environment.actions) {
        // A start from this wizard or any other refreshes the views, so isValidating and
        // isConfiguring show it.
        QObject::connect(actions, &ActionContext::started, this, [this](const QString &key) {
            if (key.startsWith(actionPrefix))
                Q_EMIT changed();
        });
        QObject::connect(actions, &ActionContext::finished, this, [this](const QString &key, const ActionOutcome &outcome) {
            if (!key.startsWith(actionPrefix))
                return;
            // remove succeeds only for keys this wizard started, whose results already came
            // through checkSucceeded, checkFinished or installFinished; only another wizard's
            // actions reach followedActionEnded.
            if (!m_startedHere.remove(key))
                followedActionEnded(key, outcome);
            Q_EMIT changed();
        });
    }
}

bool OnboardingState::isValidating() const
{
    // The running state is read from the action context, not stored here, so a wizard created
    // while an earlier one's check runs sees that check.
    return m_environment.actions && m_environment.actions->isRunning(checkAction);
}

bool OnboardingState::isConfiguring(const QString &appId) const
{
    return m_environment.actions && m_environment.actions->isRunning(wireAction(appId));
}

bool OnboardingState::isConfigured(const model::McpSetupClientStatus &client) const
{
    return client.alreadyConfigured || m_configured.contains(client.appId);
}

void OnboardingState::setStep(Step step)
{
    // Setting the current step again does nothing, so its appearance action does not run twice.
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged(step);
    Q_EMIT changed();
    stepAppeared();
}

void OnboardingState::stepAppeared()
{
    // The connect step starts a check only while unconnected and no check runs. The assistants
    // step detects clients again on every entry.
    if (m_step == connect && !m_connected && !isValidating())
        validateAndAdvance();
    else if (m_step == assistants)
        detectClients();
}

void OnboardingState::advance()
{
    switch (m_step) {
    case welcome: setStep(connect); break;
    case connect: setStep(assistants); break;
    case assistants: setStep(ready); break;
    case ready: break;
    }
}

void OnboardingState::back()
{
    switch (m_step) {
    case welcome: break;
    case connect: setStep(welcome); break;
    case assistants: setStep(connect); break;
    case ready: setStep(assistants); break;
    }
}

void OnboardingState::connectPrimaryAction()
{
    // Once connected, the button moves on; otherwise it starts a check unless one is already
    // running.
    if (m_connected)
        advance();
    else if (!isValidating())
        validateAndAdvance();
}

void OnboardingState::validateAndAdvance()
{
    api::ApiClient *client = m_environment.api;
    ActionContext *actions = m_environment.actions;
    // Without an API client or an action context nothing starts, and a running check is never
    // doubled.
    if (!client || !actions || isValidating())
        return;
    m_connectError.reset();
    m_sessionOnly.reset();
    const QString url = m_urlInput.isEmpty() ? defaultUrl : m_urlInput;
    QString token;
    // The token comes from the engine's supervisor when there is one, else from the stored
    // preference. When neither has one the token is empty, and checkConnection ends with
    // noTokenText.
    if (engine::ServerManager *supervisor = client->serverManager())
        token = supervisor->adminToken();
    else
        token = engine::KeychainStore::getPref(api::ApiClient::adminTokenPreferenceKey).value_or(QString());
    // Both take effect for the whole application at once, whatever the check finds.
    client->setBaseUrl(url);
    client->setAdminToken(token);
    // The work captures only values and guarded pointers, because the action can outlive this
    // wizard. Once the wizard is destroyed its QPointer is null and checkConnection skips the
    // reports.
    ActionContext::Work work = [requests = actions->requests(), url, token, wizard = QPointer<OnboardingState>(this),
                                scheduler = m_setup.scheduler, pauses = QPointer<ActionContext>(actions)] {
        return checkConnection(requests, url, token, wizard, scheduler, pauses);
    };
    // Recorded as this wizard's own, so the finished handler does not treat the check's end as
    // another wizard's.
    m_startedHere.insert(checkAction);
    actions->run(ActionStart{checkAction, this}, std::move(work));
    Q_EMIT changed();
}

void OnboardingState::checkSucceeded(std::optional<QString> sessionOnly)
{
    m_connected = true;
    // A plain success passes nullopt, which clears an earlier session-only notice.
    m_sessionOnly = std::move(sessionOnly);
    Q_EMIT changed();
}

void OnboardingState::checkPauseEnded()
{
    // Only a user still looking at the connect step is moved on; one who went elsewhere stays.
    if (m_step == connect)
        advance();
    Q_EMIT changed();
}

void OnboardingState::checkFinished(std::optional<QString> error)
{
    // checkConnection calls this with a failure sentence, so connected is cleared.
    m_connected = false;
    m_connectError = std::move(error);
    Q_EMIT changed();
}

void OnboardingState::followedActionEnded(const QString &key, const ActionOutcome &outcome)
{
    if (key == checkAction) {
        // The check fails with one of two sentences; any other failure is a connection whose
        // token holds for this session only.
        const bool failed = outcome.failed && (outcome.message == noTokenText || outcome.message == engineNotStartedText);
        m_connected = !failed;
        m_connectError = failed ? std::optional(outcome.message) : std::nullopt;
        m_sessionOnly = outcome.failed && !failed ? std::optional(outcome.message) : std::nullopt;
        // Moved on as after a check of its own.
        if (m_connected && !m_sessionOnly && m_step == connect)
            advance();
    } else if (m_step == assistants) {
        // The client's file as the earlier wizard left it.
        detectClients();
    }
}

QString OnboardingState::serverConfigPath() const
{
    // A supervised engine gives its own config path; otherwise the path is derived from the
    // clients' home directory.
    if (api::ApiClient *client = m_environment.api; client && client->serverManager())
        return client->serverManager()->configPath();
    return engine::EngineHome(m_setup.clients.home).configPath();
}

void OnboardingState::detectClients()
{
    // Two overlapping detections leave m_detecting at 2, and isDetecting stays true until both
    // have ended.
    const quint64 generation = ++m_detectGeneration;
    ++m_detecting;
    Q_EMIT changed();
    readClients(generation);
}

QCoro::Task<> OnboardingState::readClients(quint64 generation)
{
    const QPointer<OnboardingState> self(this);
    // The lambda copies the environment and the path, so the pool thread never touches this
    // object, which may be destroyed meanwhile.
    const std::function<QList<model::McpSetupClientStatus>()> detect = [env = m_setup.clients, path = serverConfigPath()] {
        return connectors::McpLocalInstaller(env).detect(path);
    };
    QCoro::Task<QList<model::McpSetupClientStatus>> reading = offMainThread(detect);
    QList<model::McpSetupClientStatus> found = co_await std::move(reading);
    if (self)
        clientsDetected(generation, std::move(found));
}

void OnboardingState::clientsDetected(quint64 generation, QList<model::McpSetupClientStatus> found)
{
    // Stale runs decrement the counter too, otherwise isDetecting would never return to false.
    --m_detecting;
    // An older detection that finishes late must not replace a newer one.
    if (generation == m_detectGeneration) {
        m_clients.clear();
        for (model::McpSetupClientStatus &client : found) {
            // Only clients the installer reports as detected are listed.
            if (client.detected)
                m_clients.append(std::move(client));
        }
    }
    Q_EMIT changed();
}

void OnboardingState::configure(const model::McpSetupClientStatus &client)
{
    ActionContext *actions = m_environment.actions;
    const QString appId = client.appId;
    if (!actions || isConfiguring(appId))
        return;
    // A new attempt clears the client's earlier error.
    m_installErrors.remove(appId);
    const std::function<std::optional<QString>()> install = [env = m_setup.clients, appId,
                                                             path = serverConfigPath()]() -> std::optional<QString> {
        if (const auto error = connectors::McpLocalInstaller(env).install(appId, path))
            return error->description();
        return std::nullopt;
    };
    // Built here from the client's name, so the work needs no reference to client. The name "X"
    // gives "Could not connect X: " followed by the installer's description.
    const QString failed = QStringLiteral("Could not connect %1: ").arg(client.name);
    ActionContext::Work work = [self = QPointer<OnboardingState>(this), install, appId, failed]() -> QCoro::Task<ActionOutcome> {
        QCoro::Task<std::optional<QString>> installing = offMainThread(install);
        const std::optional<QString> error = co_await std::move(installing);
        // The wizard hears the result only while it exists, but the action's outcome is returned
        // either way.
        if (self)
            self->installFinished(appId, error);
        co_return error ? ActionOutcome::failure(failed + *error) : ActionOutcome::success();
    };
    const QString key = wireAction(appId);
    m_startedHere.insert(key);
    actions->run(ActionStart{key, this}, std::move(work));
    Q_EMIT changed();
}

void OnboardingState::installFinished(const QString &appId, std::optional<QString> error)
{
    if (error)
        m_installErrors.insert(appId, *error);
    else
        m_configured.insert(appId);
    Q_EMIT changed();
}

void OnboardingState::finish()
{
    if (m_onFinish)
        m_onFinish();
}

bool OnboardingState::anyAssistantWired() const
{
    // True when this wizard wired a client or any listed client was already configured.
    return !m_configured.isEmpty() || std::any_of(m_clients.cbegin(), m_clients.cend(), [](const auto &c) {
               return c.alreadyConfigured;
           });
}

QString OnboardingState::assistantsRecap() const
{
    const auto wired = std::count_if(m_clients.cbegin(), m_clients.cend(),
                                     [this](const model::McpSetupClientStatus &client) { return isConfigured(client); });
    // One wired client gives "1 assistant wired to your memory", three give "3 assistants wired to
    // your memory".
    if (wired == 0)
        return QStringLiteral("No assistants connected yet — Connections page has them all");
    return QString::number(wired) + QStringLiteral(" assistant") + (wired == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" wired to your memory");
}

} // namespace olvane::pages
