#pragma once

#include "api/ApiResult.h"
#include "model/GatewayRecords.h"
#include "model/SyncRecords.h"
#include "pages/environment/PageState.h"
#include "pages/settings/EngineTableForms.h"
#include "pages/environment/SavedFlag.h"

#include <QPointer>

#include <optional>

namespace olvane::pages {

class AssistantLlmSettings;
class ConnectionSettings;
class DangerZoneState;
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

    // The forms of the engine's other tables, as the last appearance read them.
    const GatewayForm &gateway() const { return m_gateway; }
    const CloudSyncForm &cloudSync() const { return m_cloudSync; }
    bool lanEnabled() const { return m_lanEnabled; }
    bool mcpAdvancedTools() const { return m_mcpAdvancedTools; }

    // Confirmations and error lines of those sections' saves.
    SavedFlag *gatewaySaved() const { return m_gatewaySaved; }
    SavedFlag *cloudSyncSaved() const { return m_cloudSyncSaved; }
    SavedFlag *lanSaved() const { return m_lanSaved; }
    SavedFlag *mcpProfileSaved() const { return m_mcpProfileSaved; }
    SavedFlag *embedderSaved() const { return m_embedderSaved; }

    // The records loaded from the engine at each appearance; none while absent or failed.
    const std::optional<model::ProxyUsageSummary> &proxyUsage() const { return m_proxyUsage; }
    const std::optional<model::MaterializerSettings> &materializer() const { return m_materializer; }
    const std::optional<model::FinetuneStats> &finetuneStats() const { return m_finetuneStats; }
    const std::optional<model::SyncStatusResponse> &syncStatus() const { return m_syncStatus; }

    // Whether the LAN card belongs on the page (the enterprise build).
    static bool showsLanSection();

protected:
    QCoro::Task<> load() override;

private:
    // Hydration from the client and the configuration file, in the page's fixed order.
    void hydrate();
    template <typename T>
    QCoro::Task<> fill(QCoro::Task<api::ApiResult<T>> call, std::optional<T> SettingsState::*field);

    ConnectionSettings *m_connection;
    AssistantLlmSettings *m_assistant;
    WebAccessSettings *m_webAccess;
    DangerZoneState *m_dangerZone;

    GatewayForm m_gateway;
    CloudSyncForm m_cloudSync;
    bool m_lanEnabled = false;
    bool m_mcpAdvancedTools = false;
    SavedFlag *m_gatewaySaved;
    SavedFlag *m_cloudSyncSaved;
    SavedFlag *m_lanSaved;
    SavedFlag *m_mcpProfileSaved;
    SavedFlag *m_embedderSaved;

    std::optional<model::ProxyUsageSummary> m_proxyUsage;
    std::optional<model::MaterializerSettings> m_materializer;
    std::optional<model::FinetuneStats> m_finetuneStats;
    std::optional<model::SyncStatusResponse> m_syncStatus;
};

} // namespace olvane::pages
