#pragma once

#include "app/HealthStatus.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

namespace olvane::app {

// Asks the local engine's health endpoint every few seconds, independently of the engine client's
// base URL, and reports each reading. An answer past the record limit is not read.
class HealthPoller : public QObject
{
    Q_OBJECT
public:
    static QUrl defaultHealthUrl() { return QUrl(QStringLiteral("http://127.0.0.1:8080/health")); }

    explicit HealthPoller(QUrl healthUrl = defaultHealthUrl(), std::chrono::milliseconds interval = std::chrono::seconds(5),
                          std::chrono::milliseconds requestTimeout = std::chrono::seconds(3), QObject *parent = nullptr);

    // Polls at once, then on every interval.
    void start();
    QCoro::Task<HealthInfo> pollOnce();

Q_SIGNALS:
    void polled(const olvane::app::HealthInfo &info);

private:
    QCoro::Task<> pollAndReport();

    QUrl m_healthUrl;
    std::chrono::milliseconds m_requestTimeout;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    bool m_reportedOversizedAnswer = false;
};

} // namespace olvane::app
