#pragma once

#include "engine/EngineHome.h"
#include "engine/LaunchResult.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace olvane::engine {

// How long the supervisor waits for things; tests shorten them.
struct ServerTimings {
    std::chrono::milliseconds runningDelay{1000}; // launch until isRunning turns true
    std::chrono::milliseconds statusInterval{3000}; // process check
    int healthAttempts = 30;
    std::chrono::milliseconds healthRequestTimeout{2000};
    std::chrono::milliseconds healthPause{500};
    std::chrono::milliseconds refreshWait{10000}; // sync token refresh before a launch
    std::chrono::milliseconds stopGrace{5000}; // old engine's exit before a new launch, then SIGKILL
    std::chrono::milliseconds quitGrace{3000}; // application quit, then SIGKILL
};

// The admin token the client sends, and whether to the engine this supervisor launches (a client
// of another machine sends that engine's token, which says nothing of ours).
struct ClientToken {
    bool toThisEngine = true;
    QString token; // empty when the client talks to another machine

    bool operator==(const ClientToken &) const = default;
};

// Launches the local engine, sends its output to server.log, watches it, stops it and waits for
// its health endpoint. The data folder part (paths, first run, admin key) is EngineHome's.
class ServerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    // Hands the launch the sync token the engine should get, given the stored access and refresh
    // tokens; it must finish within the wait it is given.
    using TokenRefresher = std::function<QCoro::Task<QString>(QString access, QString refresh, std::chrono::milliseconds wait)>;

    explicit ServerManager(const EngineHome &home = EngineHome(), const ServerTimings &timings = {}, QObject *parent = nullptr);
    ~ServerManager() override;

    // Reads the client's token where it is kept; runs on the worker thread that prepares the data
    // folder. None while the client holds no token yet.
    using ClientTokenLookup = std::function<std::optional<ClientToken>()>;

    bool prepareFirstRun();
    // prepareFirstRun() on a worker thread, so creating the folder and writing (and syncing) its
    // files never holds up the window; a launch asked for meanwhile waits for it. The token the
    // lookup finds is the client's from then on, and the key written when the folder holds none.
    QCoro::Task<bool> prepareFirstRunInBackground(ClientTokenLookup clientToken = {});
    QString adminToken() const { return m_home.adminToken(); }
    QString olvaneDir() const { return m_home.olvaneDir(); }
    QString configPath() const { return m_home.configPath(); }
    QString serverLogPath() const { return m_home.serverLogPath(); }
    QString serverBinaryPath() const { return m_serverBinaryPath; }
    // Why startServer() would launch nothing, as one sentence for the user; empty when the
    // engine executable is in place.
    QString launchProblem() const;

    // What the last check of the configuration found. It runs when the data folder is prepared and
    // again before every later launch, so a fix and a restart clear it; the client's token is
    // compared whenever it changes. configurationProblemsChanged() tells when any of them changes.
    // Why config.toml could not be read, if it could not (see EngineHome).
    std::optional<QString> configProblem() const { return m_home.configProblem(); }
    // Why the engine will refuse our requests: its admin key could not be written into
    // config.toml (see EngineHome). None for a client of another machine.
    std::optional<QString> adminKeyProblem() const;
    // The token the client sends, once start-up knows it.
    void setClientToken(const ClientToken &client);
    // Why the engine will refuse our requests: config.toml holds another admin key than the
    // client's token (see EngineHome). None while the token is not known or goes to another machine.
    std::optional<QString> adminKeyMismatch() const;
    // The data folder was prepared (the problems above are known); firstRunPrepared() tells
    // when a preparation in the background ends.
    bool homePrepared() const { return m_homePrepared; }

    bool isRunning() const { return m_isRunning; }

    // Launches the engine unless it runs or a launch is under way. The configuration is checked
    // again first, unless the data folder's preparation is what the launch waited for. Engines
    // stopped earlier are awaited (bounded, then killed) first, so two engines never race for the
    // port. Completes once the process was forked, or with why nothing was launched.
    QCoro::Task<LaunchResult> startServer();
    // Sends SIGTERM to the engine and forgets it; its exit is still logged.
    void stopAll();
    // stopAll(), then startServer() once the old engine is gone. Completes when the new engine has
    // stayed up for the running delay, or with why there is none: no executable, a launch already
    // under way (which goes on), a stop meanwhile, a failed launch or an engine that exited at once.
    QCoro::Task<LaunchResult> restartServer();
    // Polls the health endpoint until it answers 200 or the attempts are used up; true when it answered.
    QCoro::Task<bool> waitForServerHealth();
    // For the application's quit: terminate, wait briefly, then kill. Never waits longer than the quit grace.
    void shutdownNow();

    // Pauses the periodic process check (the application does while its window is hidden or
    // minimised, so no timer of ours wakes the process); the running state still follows the
    // process's own start and end. Resuming checks at once.
    void setStatusChecksPaused(bool paused);

    // Appends "<ISO 8601 time> <message>" to server.log and the application log.
    void appendToLog(const QString &message);

    // For tests: another executable, health URL or token refresher.
    void setServerBinaryPath(const QString &path) { m_serverBinaryPath = path; }
    void setHealthUrl(const QUrl &url) { m_healthUrl = url; }
    void setTokenRefresher(TokenRefresher refresher) { m_tokenRefresher = std::move(refresher); }

    // The process identifier of the current engine, 0 when none.
    qint64 engineProcessId() const;

Q_SIGNALS:
    void isRunningChanged(bool running);
    void firstRunPrepared(bool firstRun);
    void configurationProblemsChanged();

private:
    QCoro::Task<QProcessEnvironment> engineEnvironment();
    QCoro::Task<> waitForRetiredEngines();
    void watch(QProcess *process);
    void retire(QProcess *process);
    void setRunning(bool running);
    void checkStatus();
    // The data folder's preparation on a worker thread, on a copy of the home that replaces ours
    // when it ends; the client's token is read there too.
    struct Preparation {
        bool firstRun = false;
        std::optional<ClientToken> client;
    };
    QCoro::Task<std::optional<Preparation>> prepareOnWorker(ClientTokenLookup clientToken);
    void announceProblems();

    EngineHome m_home;
    ServerTimings m_timings;
    QString m_serverBinaryPath;
    QUrl m_healthUrl{QStringLiteral("http://127.0.0.1:8080/health")};
    TokenRefresher m_tokenRefresher;
    QPointer<QProcess> m_process; // the engine last launched, until a stop
    QList<QPointer<QProcess>> m_retired; // stopped engines that have not exited yet
    bool m_launching = false;
    bool m_preparing = false; // prepareFirstRunInBackground() still at work
    bool m_homePrepared = false;
    std::optional<ClientToken> m_client;               // none: not known yet
    QList<std::optional<QString>> m_announcedProblems; // as configurationProblemsChanged() last told them
    QPointer<QProcess> m_starting; // forked, not yet confirmed started
    bool m_shutDown = false;
    // A launch being prepared gives way to a stop made meanwhile, unless a start followed it.
    int m_stopCount = 0;
    int m_launchStopCount = 0;
    bool m_isRunning = false;
    QTimer m_statusTimer;
};

// The exit line's reason text for a process that ended normally or by a signal.
QString engineExitReason(bool bySignal, int codeOrSignal);

} // namespace olvane::engine
