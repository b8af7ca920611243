/*
 * Builds the settings page's state from sub-objects that each own one card's data, and loads it on
 * each show. Every sub-object is parented to this state, so Qt deletes them with it. load() first
 * runs hydrate(), which pulls local values from the client and configuration into each sub-object
 * and then emits changed() once. It then starts four engine requests through fill(), which writes
 * each result as it arrives and emits changed() again. Because the tasks run before they are
 * awaited, the four requests are in flight together; the awaits in turn only wait until all have
 * finished.
 */
#include "pages/settings/SettingsState.h"

#include "api/ApiClient.h"
#include "api/GatewayApi.h"
#include "api/ServicesApi.h"
#include "engine/BuildFlavour.h"
#include "pages/settings/AssistantLlmSettings.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/EmbedderSetup.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/GatewaySettings.h"
#include "pages/settings/ProjectFilesSettings.h"
#include "pages/settings/WebAccessSettings.h"

namespace olvane::pages {

// Loading::onEveryShow reruns load() each time the page appears; Reconnect::ignore leaves a
// reconnect without a reload.
SettingsState::SettingsState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_connection(new ConnectionSettings(environment, scheduler, this))
    , m_assistant(new AssistantLlmSettings(environment, scheduler, this))
    , m_webAccess(new WebAccessSettings(environment, scheduler, this))
    , m_dangerZone(new DangerZoneState(environment, this))
    // These two read as well: they take the page's requests as each read starts, since a hidden
    // page ends its requests and takes new ones.
    , m_cloudSync(new CloudSyncSettings(this, scheduler, this))
    , m_lanAccess(EngineSwitchSettings::lanAccess(environment, scheduler, this))
    , m_mcpTools(EngineSwitchSettings::mcpAdvancedTools(environment, scheduler, this))
    , m_projectFiles(new ProjectFilesSettings(this, this))
    , m_gateway(new GatewaySettings(environment, scheduler, this))
    , m_embedder(new EmbedderSetup(environment, scheduler, this))
{
}

// Served from the project-files sub-object, which fill() writes through setSettings(), not from a
// field of this class.
const std::optional<model::MaterializerSettings> &SettingsState::materializer() const
{
    return m_projectFiles->settings();
}

const std::optional<model::SyncStatusResponse> &SettingsState::syncStatus() const
{
    return m_cloudSync->status();
}

// Depends only on the build flavour, so it is static and fixed for the whole run.
bool SettingsState::showsLanSection()
{
    return engine::isEnterpriseBuild();
}

void SettingsState::hydrate()
{
    m_connection->hydrate();
    m_assistant->hydrate();
    m_embedder->hydrate();
    m_gateway->hydrate();
    m_webAccess->hydrate();
    m_cloudSync->hydrate();
    m_lanAccess->hydrate();
    m_mcpTools->hydrate();
    // One changed() after all eight sub-objects are hydrated lets views redraw once for the whole
    // pass.
    Q_EMIT changed();
}

template <typename T>
QCoro::Task<> SettingsState::fill(QCoro::Task<api::ApiResult<T>> call, std::function<void(const std::optional<T> &)> store)
{
    // The coroutine may resume after the page state is destroyed; the QPointer reads null then,
    // and the guard below returns before store or changed() touches this.
    QPointer<SettingsState> self(this);
    // Tasks are move-only, so the call is moved into the await.
    const api::ApiResult<T> result = co_await std::move(call);
    // An abandoned load leaves what the page holds alone; any other failure clears the record.
    if (!self || (!result && result.error().kind() == api::ApiError::Kind::Cancelled))
        co_return;
    // On success the value is copied into an optional; otherwise store receives nullopt. For
    // example, a timeout error clears a usage record loaded by an earlier show, while a Cancelled
    // error keeps it.
    store(result ? std::optional<T>(*result) : std::nullopt);
    Q_EMIT changed();
}

QCoro::Task<> SettingsState::load()
{
    hydrate();
    // Taken once, so all four requests share the same request context.
    const api::RequestContext requests = this->requests();
    // Started together, each written as it finishes.
    auto usage = fill<model::ProxyUsageSummary>(api::GatewayApi(requests).proxyUsage(7),
                                                [this](const auto &usage) { m_proxyUsage = usage; });
    auto materializer = fill<model::MaterializerSettings>(api::ServicesApi(requests).materializerSettings(),
                                                          [this](const auto &settings) { m_projectFiles->setSettings(settings); });
    auto finetune = fill<model::FinetuneStats>(api::GatewayApi(requests).finetuneStats(),
                                               [this](const auto &stats) { m_finetuneStats = stats; });
    auto sync = fill<model::SyncStatusResponse>(api::ServicesApi(requests).syncStatus(),
                                                [this](const auto &status) { m_cloudSync->setStatus(status); });
    // The lambdas capture this; they run only after fill() has checked self.
    co_await usage;
    co_await materializer;
    co_await finetune;
    co_await sync;
}

} // namespace olvane::pages
