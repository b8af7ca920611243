#pragma once

#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/EngineAdapters.h"
#include "pages/environment/PageEnvironment.h"
#include "support/HttpPeer.h"

#include <QCoreApplication>
#include <QEvent>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

// Stand-ins for the dashboard's monitor and outbox that tests drive by hand.
namespace olvane::pagetest {

class FakeReachability : public pages::Reachability
{
public:
    bool reachable() const override { return m_reachable; }
    int onlineGeneration() const override { return m_generation; }
    void start() override { ++starts; }

    // The engine answered after not answering.
    void comeOnline()
    {
        m_reachable = true;
        Q_EMIT reachableChanged(true);
        ++m_generation;
        Q_EMIT onlineGenerationChanged(m_generation);
    }
    void goOffline()
    {
        m_reachable = false;
        Q_EMIT reachableChanged(false);
    }
    // A notification that carries no new generation.
    void repeatGeneration() { Q_EMIT onlineGenerationChanged(m_generation); }

    int starts = 0;

private:
    bool m_reachable = false;
    int m_generation = 0;
};

class FakeOutbox : public pages::Outbox
{
public:
    int pendingCount() const override { return queued; }
    bool flushing() const override { return m_flushing; }
    bool lastFailed() const override { return failed; }
    bool heldInMemoryOnly() const override { return inMemoryOnly; }
    bool mayResendAfterRestart() const override { return resendAfterRestart; }
    QCoro::Task<> flush() override
    {
        QPointer<FakeOutbox> self(this);
        ++flushes;
        m_flushing = true;
        Q_EMIT changed();
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!self)
            co_return;
        m_flushing = false;
        Q_EMIT changed();
    }
    void dropPending() override
    {
        ++drops;
        queued = 0;
        Q_EMIT changed();
    }
    void set(int pending, bool lastFailed)
    {
        queued = pending;
        failed = lastFailed;
        Q_EMIT changed();
    }
    api::IngestOutbox *queue() const override { return ingest; }

    // The queue new exchanges go to; none unless a test gives one.
    QPointer<api::IngestOutbox> ingest;
    int queued = 0;
    bool failed = false;
    bool inMemoryOnly = false;
    bool resendAfterRestart = false;
    int flushes = 0;
    int drops = 0;

private:
    bool m_flushing = false;
};

// Counts what a page asked of the engine instead of starting anything. A restart ends with
// restartResult, after restartTakes.
class FakeEngineControl : public pages::EngineControl
{
public:
    void start() override { asked.append(QStringLiteral("start")); }
    QCoro::Task<engine::LaunchResult> restart() override
    {
        asked.append(QStringLiteral("restart"));
        const engine::LaunchResult result = restartResult;
        if (restartTakes > std::chrono::milliseconds::zero())
            co_await QCoro::sleepFor(restartTakes);
        co_return result;
    }
    void stop() override { asked.append(QStringLiteral("stop")); }
    QString launchProblem() const override { return problem; }
    bool processRunning() const override { return running; }
    void setProcessRunning(bool alive)
    {
        running = alive;
        Q_EMIT processRunningChanged(alive);
    }
    QStringList configurationProblems() const override { return configuration; }
    void setConfigurationProblems(const QStringList &problems)
    {
        configuration = problems;
        Q_EMIT configurationProblemsChanged();
    }

    QStringList asked;
    QString problem;
    bool running = false;
    engine::LaunchResult restartResult = engine::LaunchResult::running();
    std::chrono::milliseconds restartTakes{0};
    QStringList configuration;
};

// Records what a page handed to the desktop instead of opening it.
class FakeDesktop : public pages::DesktopOpener
{
public:
    void open(const QUrl &url) override { opened.append(url); }

    QList<QUrl> opened;
};

// The application's action context, with the tray notifications it asks for recorded.
class RecordingActions : public pages::ActionContext
{
public:
    explicit RecordingActions(api::ApiClient *api)
        : pages::ActionContext(api)
    {
        connect(this, &ActionContext::notificationRequested, this, [this](const QString &, const QString &message, bool failed) {
            notifications.append(message);
            if (failed)
                failures.append(message);
        });
    }

    // Every notification's sentence, and those of failures again.
    QStringList notifications;
    QStringList failures;
};

// An engine client pointed at an HTTP peer, with the fake monitor, outbox and engine control a
// page is handed and a real action context; navigation goes to the client's pending-navigation
// field as in the application.
struct PageRig {
    PageRig() { api->setBaseUrl(peer->baseUrl().toString()); }
    pages::PageEnvironment env() const
    {
        return {api.get(), monitor.get(), outbox.get(), navigator.get(), engine.get(), desktop.get(), actions.get()};
    }

    std::unique_ptr<test::HttpPeer> peer = std::make_unique<test::HttpPeer>();
    std::unique_ptr<api::ApiClient> api = std::make_unique<api::ApiClient>();
    std::unique_ptr<FakeReachability> monitor = std::make_unique<FakeReachability>();
    std::unique_ptr<FakeOutbox> outbox = std::make_unique<FakeOutbox>();
    std::unique_ptr<pages::ClientNavigator> navigator = std::make_unique<pages::ClientNavigator>(api.get());
    std::unique_ptr<FakeEngineControl> engine = std::make_unique<FakeEngineControl>();
    std::unique_ptr<FakeDesktop> desktop = std::make_unique<FakeDesktop>();
    std::unique_ptr<RecordingActions> actions = std::make_unique<RecordingActions>(api.get());
};

// Runs what is queued, widgets deleted later included.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace olvane::pagetest
