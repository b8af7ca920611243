#include "pages/settings/SettingsState.h"

#include "api/ApiClient.h"
#include "api/GatewayApi.h"
#include "api/ServicesApi.h"
#include "engine/BuildFlavour.h"
#include "engine/config/McpProfileConfigPatcher.h"
#include "engine/config/ServerHostConfigPatcher.h"
#include "pages/settings/AssistantLlmSettings.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/WebAccessSettings.h"

namespace olvane::pages {

namespace {

constexpr std::chrono::milliseconds restartNoticeShownFor{2400};

} // namespace

SettingsState::SettingsState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_connection(new ConnectionSettings(environment.api, scheduler, this))
    , m_assistant(new AssistantLlmSettings(environment.api, scheduler, this))
    , m_webAccess(new WebAccessSettings(environment.engine, scheduler, this))
    , m_dangerZone(new DangerZoneState(environment, this))
    , m_gatewaySaved(new SavedFlag(restartNoticeShownFor, scheduler, this))
    , m_cloudSyncSaved(new SavedFlag(restartNoticeShownFor, scheduler, this))
    , m_lanSaved(new SavedFlag(restartNoticeShownFor, scheduler, this))
    , m_mcpProfileSaved(new SavedFlag(restartNoticeShownFor, scheduler, this))
    , m_embedderSaved(new SavedFlag(restartNoticeShownFor, scheduler, this))
{
}

bool SettingsState::showsLanSection()
{
    return engine::isEnterpriseBuild();
}

void SettingsState::hydrate()
{
    m_connection->hydrate();
    if (api::ApiClient *client = environment().api)
        hydrateEmbedder(*client);
    m_gateway = GatewayForm::fromFile();
    m_webAccess->hydrate();
    m_cloudSync = CloudSyncForm::fromFile();
    m_lanEnabled = engine::ServerHostConfigPatcher::readCurrentHost() == QLatin1String("0.0.0.0");
    m_mcpAdvancedTools = engine::McpProfileConfigPatcher::readCurrent() == engine::McpProfileConfigPatcher::Profile::Full;
    Q_EMIT changed();
}

template <typename T>
QCoro::Task<> SettingsState::fill(QCoro::Task<api::ApiResult<T>> call, std::optional<T> SettingsState::*field)
{
    QPointer<SettingsState> self(this);
    const api::ApiResult<T> result = co_await std::move(call);
    // An abandoned load leaves what the page holds alone; any other failure clears the record.
    if (!self || (!result && result.error().kind() == api::ApiError::Kind::Cancelled))
        co_return;
    this->*field = result ? std::optional<T>(*result) : std::nullopt;
    Q_EMIT changed();
}

QCoro::Task<> SettingsState::load()
{
    hydrate();
    const api::RequestContext requests = this->requests();
    // Started together, each written as it finishes.
    auto usage = fill(api::GatewayApi(requests).proxyUsage(7), &SettingsState::m_proxyUsage);
    auto materializer = fill(api::ServicesApi(requests).materializerSettings(), &SettingsState::m_materializer);
    auto finetune = fill(api::GatewayApi(requests).finetuneStats(), &SettingsState::m_finetuneStats);
    auto sync = fill(api::ServicesApi(requests).syncStatus(), &SettingsState::m_syncStatus);
    co_await usage;
    co_await materializer;
    co_await finetune;
    co_await sync;
}

} // namespace olvane::pages
