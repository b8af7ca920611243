#pragma once

#include "model/GatewayRecords.h"
#include "model/MemoryRecords.h"
#include "pages/environment/PageEnvironment.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace olvane::pages {

// What the usage card shows: the engine's storage counts and its LLM gateway use of 7 days.
class UsageState : public QObject
{
    Q_OBJECT
public:
    explicit UsageState(const PageEnvironment &environment, QObject *parent = nullptr);

    const std::optional<model::HealthResponse> &health() const { return m_health; }
    const std::optional<model::ProxyUsageSummary> &proxyUsage() const { return m_proxyUsage; }

    // Health first, then the gateway usage; any failure leaves that value absent.
    QCoro::Task<> load();

Q_SIGNALS:
    void changed();

private:
    PageEnvironment m_environment;
    std::optional<model::HealthResponse> m_health;
    std::optional<model::ProxyUsageSummary> m_proxyUsage;
};

// The settings page's read-only usage card; it loads each time it comes on screen.
class AccountSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit AccountSettingsSection(const PageEnvironment &environment, QWidget *parent = nullptr);

    UsageState *state() const { return m_state; }

protected:
    void showEvent(QShowEvent *) override;

private:
    void refresh();

    UsageState *m_state;
    QHBoxLayout *m_storageRow;
    QWidget *m_gateway;
    QHBoxLayout *m_gatewayRow;
};

} // namespace olvane::pages
