#include "pages/onboarding/OnboardingState.h"

#include "api/ApiClient.h"
#include "connectors/McpLocalInstaller.h"
#include "engine/EngineHome.h"
#include "engine/KeychainStore.h"
#include "engine/ServerManager.h"
#include "pages/onboarding/ConnectionCheck.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace olvane::pages {

namespace {

// Runs work on a pool thread and hands its result to apply on the main thread, unless the
// receiver is gone by then.
template<typename Work, typename Apply>
void offMainThread(QObject *receiver, Work work, Apply apply)
{
    QThreadPool::globalInstance()->start([target = QPointer<QObject>(receiver), work = std::move(work),
                                          apply = std::move(apply)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target = std::move(target), apply = std::move(apply), result = std::move(result)]() mutable {
                if (target)
                    apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

OnboardingState::OnboardingState(const PageEnvironment &environment, std::function<void()> onFinish, OnboardingSetup setup,
                                 QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_onFinish(std::move(onFinish))
    , m_setup(std::move(setup))
{
    if (const auto stored = engine::KeychainStore::getPref(api::ApiClient::baseUrlPreferenceKey))
        m_urlInput = *stored;
}

bool OnboardingState::isConfigured(const model::McpSetupClientStatus &client) const
{
    return client.alreadyConfigured || m_configured.contains(client.appId);
}

void OnboardingState::setStep(Step step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged(step);
    Q_EMIT changed();
    stepAppeared();
}

void OnboardingState::stepAppeared()
{
    if (m_step == connect && !m_connected && !m_isValidating)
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
    if (m_connected)
        advance();
    else if (!m_isValidating)
        validateAndAdvance();
}

void OnboardingState::validateAndAdvance()
{
    api::ApiClient *client = m_environment.api;
    if (!client || m_isValidating)
        return;
    m_isValidating = true;
    m_connectError.reset();
    const QString url = m_urlInput.isEmpty() ? defaultUrl : m_urlInput;
    QString token;
    if (engine::ServerManager *supervisor = client->serverManager())
        token = supervisor->adminToken();
    else
        token = engine::KeychainStore::getPref(api::ApiClient::adminTokenPreferenceKey).value_or(QString());
    client->setBaseUrl(url);
    client->setAdminToken(token);
    Q_EMIT changed();
    ConnectionCheck::start(client, url, token, this, m_setup.scheduler);
}

void OnboardingState::checkSucceeded()
{
    m_connected = true;
    Q_EMIT changed();
}

void OnboardingState::checkPauseEnded()
{
    m_isValidating = false;
    // Only a user still looking at the connect step is moved on; one who went elsewhere stays.
    if (m_step == connect)
        advance();
    Q_EMIT changed();
}

void OnboardingState::checkFinished(std::optional<QString> error)
{
    m_connected = false;
    m_connectError = std::move(error);
    m_isValidating = false;
    Q_EMIT changed();
}

QString OnboardingState::serverConfigPath() const
{
    if (api::ApiClient *client = m_environment.api; client && client->serverManager())
        return client->serverManager()->configPath();
    return engine::EngineHome(m_setup.clients.home).configPath();
}

void OnboardingState::detectClients()
{
    const quint64 generation = ++m_detectGeneration;
    ++m_detecting;
    Q_EMIT changed();
    offMainThread(
        this,
        [env = m_setup.clients, path = serverConfigPath()] { return connectors::McpLocalInstaller(env).detect(path); },
        [this, generation](QList<model::McpSetupClientStatus> found) { clientsDetected(generation, std::move(found)); });
}

void OnboardingState::clientsDetected(quint64 generation, QList<model::McpSetupClientStatus> found)
{
    --m_detecting;
    // An older detection that finishes late must not replace a newer one.
    if (generation == m_detectGeneration) {
        m_clients.clear();
        for (model::McpSetupClientStatus &client : found) {
            if (client.detected)
                m_clients.append(std::move(client));
        }
    }
    Q_EMIT changed();
}

void OnboardingState::configure(const model::McpSetupClientStatus &client)
{
    const QString appId = client.appId;
    if (m_configuring.contains(appId))
        return;
    m_configuring.insert(appId);
    m_installErrors.remove(appId);
    Q_EMIT changed();
    offMainThread(
        this,
        [env = m_setup.clients, appId, path = serverConfigPath()]() -> std::optional<QString> {
            if (const auto error = connectors::McpLocalInstaller(env).install(appId, path))
                return error->description();
            return std::nullopt;
        },
        [this, appId](std::optional<QString> error) { installFinished(appId, std::move(error)); });
}

void OnboardingState::installFinished(const QString &appId, std::optional<QString> error)
{
    m_configuring.remove(appId);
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
    return !m_configured.isEmpty() || std::any_of(m_clients.cbegin(), m_clients.cend(), [](const auto &c) {
               return c.alreadyConfigured;
           });
}

QString OnboardingState::assistantsRecap() const
{
    const auto wired = std::count_if(m_clients.cbegin(), m_clients.cend(),
                                     [this](const model::McpSetupClientStatus &client) { return isConfigured(client); });
    if (wired == 0)
        return QStringLiteral("No assistants connected yet — Connections page has them all");
    return QString::number(wired) + QStringLiteral(" assistant") + (wired == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" wired to your memory");
}

} // namespace olvane::pages
