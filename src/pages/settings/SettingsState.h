#pragma once

#include "api/ApiResult.h"
#include "model/GatewayRecords.h"
#include "model/SyncRecords.h"
#include "pages/environment/PageState.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/environment/SavedFlag.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace olvane::pages {

class AssistantLlmSettings;
class CloudSyncSettings;
class ConnectionSettings;
class DangerZoneState;
class EmbedderSetup;
class EngineSwitchSettings;
class GatewaySettings;
class ProjectFilesSettings;
class WebAccessSettings;

// Everything the settings page shows and edits. Each time the page comes on screen it takes what
// is in force: the connection from the client, the engine's tables from its configuration file,
// then four records from the engine, loaded together. A record that fails to load is cleared and
// nothing is said; a load the page abandons (it left the screen) changes nothing.
class SettingsState : public PageState
{
    Q_OBJECT
public:
    explicit SettingsState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(),
                           QObject *parent = nullptr);

    ConnectionSettings *connection() const { return m_connection; }
    AssistantLlmSettings *assistant() const { return m_assistant; }
    WebAccessSettings *webAccess() const { return m_webAccess; }
    DangerZoneState *dangerZone() const { return m_dangerZone; }

    CloudSyncSettings *cloudSync() const { return m_cloudSync; }
    EngineSwitchSettings *lanAccess() const { return m_lanAccess; }
    EngineSwitchSettings *mcpTools() const { return m_mcpTools; }
    ProjectFilesSettings *projectFiles() const { return m_projectFiles; }
    GatewaySettings *gateway() const { return m_gateway; }
    EmbedderSetup *embedder() const { return m_embedder; }

    // The records loaded from the engine at each appearance; none while absent or failed.
    const std::optional<model::ProxyUsageSummary> &proxyUsage() const { return m_proxyUsage; }
    const std::optional<model::FinetuneStats> &finetuneStats() const { return m_finetuneStats; }
    const std::optional<model::MaterializerSettings> &materializer() const;
    const std::optional<model::SyncStatusResponse> &syncStatus() const;

    // Whether the LAN card belongs on the page (the enterprise build).
    static bool showsLanSection();

protected:
    QCoro::Task<> load() override;

private:
    // Hydration from the client and the configuration file, in the page's fixed order.
    void hydrate();
    template <typename T>
    QCoro::Task<> fill(QCoro::Task<api::ApiResult<T>> call, std::function<void(const std::optional<T> &)> store);

    ConnectionSettings *m_connection;
    AssistantLlmSettings *m_assistant;
    WebAccessSettings *m_webAccess;
    DangerZoneState *m_dangerZone;

    CloudSyncSettings *m_cloudSync;
    EngineSwitchSettings *m_lanAccess;
    EngineSwitchSettings *m_mcpTools;
    ProjectFilesSettings *m_projectFiles;
    GatewaySettings *m_gateway;
    EmbedderSetup *m_embedder;

    std::optional<model::ProxyUsageSummary> m_proxyUsage;
    std::optional<model::FinetuneStats> m_finetuneStats;
};

} // namespace olvane::pages
