#pragma once

#include "model/GatewayRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/PageState.h"

#include <optional>

namespace olvane::pages {

// What the usage card shows: the engine's storage counts and its LLM gateway use of 7 days. It
// loads each time the card comes on screen; its loads end when the card leaves it.
class UsageState : public PageState
{
    Q_OBJECT
public:
    explicit UsageState(const PageEnvironment &environment, QObject *parent = nullptr);

    const std::optional<model::HealthResponse> &health() const { return m_health; }
    const std::optional<model::ProxyUsageSummary> &proxyUsage() const { return m_proxyUsage; }

protected:
    // Health first, then the gateway usage; any failure (a cancelled request too) leaves that
    // value absent. The card never shows an error.
    QCoro::Task<> load() override;

private:
    std::optional<model::HealthResponse> m_health;
    std::optional<model::ProxyUsageSummary> m_proxyUsage;
};

} // namespace olvane::pages
