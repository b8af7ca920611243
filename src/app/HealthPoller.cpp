#include "app/HealthPoller.h"

#include "engine/AnswerLimit.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

namespace olvane::app {

HealthPoller::HealthPoller(QUrl healthUrl, std::chrono::milliseconds interval, std::chrono::milliseconds requestTimeout,
                           QObject *parent)
    : QObject(parent)
    , m_healthUrl(std::move(healthUrl))
    , m_requestTimeout(requestTimeout)
{
    // Loopback only: no proxy lookup per poll (and no proxy that cannot reach our engine).
    m_network.setProxy(QNetworkProxy::NoProxy);
    // Second precision is all a 5 s poll needs; it lets the system wake us with other timers.
    if (interval >= std::chrono::seconds(1))
        m_timer.setTimerType(Qt::VeryCoarseTimer);
    m_timer.setInterval(interval);
    m_timer.setObjectName(QStringLiteral("healthPoll")); // the one timer a hidden window allows
    connect(&m_timer, &QTimer::timeout, this, [this] { pollAndReport(); });
}

void HealthPoller::start()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    pollAndReport();
}

QCoro::Task<HealthInfo> HealthPoller::pollOnce()
{
    QNetworkRequest request(m_healthUrl);
    request.setTransferTimeout(int(m_requestTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<HealthPoller> self(this);
    QNetworkReply *reply = m_network.get(request);
    engine::limitAnswerSize(reply, engine::kRecordAnswerLimit);
    co_await qCoro(reply).waitForFinished();
    if (!self)
        co_return HealthInfo::stopped(); // the reply went with our network manager
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (const auto limit = engine::exceededAnswerLimit(*reply)) {
        // The engine answered, so it runs; what it said is not read.
        if (!std::exchange(m_reportedOversizedAnswer, true))
            qWarning("The engine\u2019s health answer was larger than %s, so it was not read.",
                     qPrintable(engine::answerLimitText(*limit)));
        co_return HealthInfo::fromAnswer(code, QByteArray());
    }
    co_return HealthInfo::fromAnswer(code, engine::takeAnswer(*reply));
}

QCoro::Task<> HealthPoller::pollAndReport()
{
    QPointer<HealthPoller> self(this);
    const HealthInfo info = co_await pollOnce();
    if (self)
        Q_EMIT polled(info);
}

} // namespace olvane::app
