#include "engine/ServerManager.h"

#include "engine/AnswerLimit.h"
#include "engine/ChildProcess.h"
#include "engine/KeychainStore.h"
#include "engine/ServerLog.h"
#include "engine/SyncCredentials.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QPromise>
#include <QThread>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <csignal>
#include <unistd.h>

namespace olvane::engine {

namespace {

QString quitting()
{
    return QStringLiteral("Olvane is quitting.");
}

// The key a client sends the engine this supervisor launches; none when it is not known or goes
// to another machine.
std::optional<QString> keyToThisEngine(const std::optional<ClientToken> &client)
{
    if (!client || !client->toThisEngine)
        return std::nullopt;
    return client->token;
}

QString stoppedMeanwhile()
{
    return QStringLiteral("The engine was stopped before it came up.");
}

} // namespace

QString engineExitReason(bool bySignal, int codeOrSignal)
{
    if (!bySignal)
        return QStringLiteral("exited with status %1").arg(codeOrSignal);
    QString reason = QStringLiteral("killed by signal %1").arg(codeOrSignal);
    if (codeOrSignal == SIGKILL)
        reason += QStringLiteral(" (SIGKILL — usually the system ended it, for example when memory ran out)");
    return reason;
}

ServerManager::ServerManager(const EngineHome &home, const ServerTimings &timings, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_timings(timings)
    , m_serverBinaryPath(home.serverBinaryPath())
    , m_tokenRefresher(&SyncCredentials::refreshedAccessTokenIfNeeded)
{
    // Whole seconds are precise enough for the 3 s check and let it share wake-ups with the polls.
    if (m_timings.statusInterval >= std::chrono::seconds(1))
        m_statusTimer.setTimerType(Qt::VeryCoarseTimer);
    m_statusTimer.setInterval(m_timings.statusInterval);
    m_statusTimer.setObjectName(QStringLiteral("engineStatusCheck"));
    connect(&m_statusTimer, &QTimer::timeout, this, &ServerManager::checkStatus);
    m_statusTimer.start();
}

ServerManager::~ServerManager()
{
    shutdownNow();
}

bool ServerManager::prepareFirstRun()
{
    const bool firstRun = m_home.prepareFirstRun(keyToThisEngine(m_client));
    m_homePrepared = true;
    announceProblems();
    return firstRun;
}

QCoro::Task<bool> ServerManager::prepareFirstRunInBackground(ClientTokenLookup clientToken)
{
    const QPointer<ServerManager> self(this);
    m_preparing = true;
    const std::optional<Preparation> prepared = co_await prepareOnWorker(std::move(clientToken));
    if (!self || !prepared)
        co_return prepared && prepared->firstRun;
    m_preparing = false;
    m_homePrepared = true;
    if (prepared->client && !m_client)
        m_client = prepared->client;
    Q_EMIT firstRunPrepared(prepared->firstRun);
    announceProblems();
    co_return prepared->firstRun;
}

QCoro::Task<std::optional<ServerManager::Preparation>> ServerManager::prepareOnWorker(ClientTokenLookup clientToken)
{
    const QPointer<ServerManager> self(this);
    // The worker has a copy of its own; nothing here touches the supervisor's until it is done.
    auto home = std::make_shared<EngineHome>(m_home);
    // A future rather than waiting on the thread: a worker that finishes before the await
    // begins would otherwise never be seen finishing.
    QPromise<Preparation> promise;
    const QFuture<Preparation> done = promise.future();
    promise.start();
    QThread *worker = QThread::create([home, clientToken = std::move(clientToken), promise = std::move(promise)]() mutable {
        Preparation preparation;
        preparation.client = clientToken ? clientToken() : std::nullopt;
        preparation.firstRun = home->prepareFirstRun(keyToThisEngine(preparation.client));
        promise.addResult(preparation);
        promise.finish();
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    const Preparation preparation = co_await done;
    if (!self)
        co_return std::nullopt;
    m_home = *home;
    co_return preparation;
}

void ServerManager::setClientToken(const ClientToken &client)
{
    m_client = client;
    announceProblems();
}

std::optional<QString> ServerManager::adminKeyProblem() const
{
    // The local file's key is not what a client of another machine sends.
    if (m_client && !m_client->toThisEngine)
        return std::nullopt;
    return m_home.adminKeyProblem();
}

std::optional<QString> ServerManager::adminKeyMismatch() const
{
    const std::optional<QString> key = keyToThisEngine(m_client);
    return m_homePrepared && key ? m_home.adminKeyMismatch(*key) : std::nullopt;
}

void ServerManager::announceProblems()
{
    const QList<std::optional<QString>> problems{configProblem(), adminKeyProblem(), adminKeyMismatch()};
    if (problems == m_announcedProblems)
        return;
    m_announcedProblems = problems;
    Q_EMIT configurationProblemsChanged();
}

QString ServerManager::launchProblem() const
{
    const QFileInfo executable(m_serverBinaryPath);
    if (executable.isFile() && executable.isExecutable())
        return {};
    return QStringLiteral("The engine executable was not found next to Olvane: %1").arg(m_serverBinaryPath);
}

qint64 ServerManager::engineProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

QCoro::Task<LaunchResult> ServerManager::startServer()
{
    if (m_shutDown)
        co_return LaunchResult::refused(quitting());
    if (m_launching) {
        // A start after a stop made while this launch was prepared keeps the launch going.
        m_launchStopCount = m_stopCount;
        co_return LaunchResult::refused(QStringLiteral("The engine is already starting."));
    }
    if (m_process && m_process->state() != QProcess::NotRunning)
        co_return LaunchResult::running();
    if (const QString problem = launchProblem(); !problem.isEmpty())
        co_return LaunchResult::refused(problem);

    m_launching = true;
    m_launchStopCount = m_stopCount;
    QPointer<ServerManager> self(this);
    if (m_preparing) {
        // The engine reads the configuration that the preparation writes.
        co_await qCoro(this, &ServerManager::firstRunPrepared);
        if (!self)
            co_return LaunchResult::refused(quitting());
    } else if (m_homePrepared) {
        // The user may have fixed (or broken) config.toml since the last check, or removed the
        // data folder: check again, off the main thread, before the engine reads it.
        ClientTokenLookup knownClient = [client = m_client] { return client; };
        co_await prepareOnWorker(std::move(knownClient));
        if (!self)
            co_return LaunchResult::refused(quitting());
        announceProblems();
    }
    co_await waitForRetiredEngines();
    if (!self)
        co_return LaunchResult::refused(quitting());
    const QProcessEnvironment environment = co_await engineEnvironment();
    if (!self)
        co_return LaunchResult::refused(quitting());
    if (m_stopCount != m_launchStopCount) {
        // A stop arrived while the launch was being prepared: it wins.
        m_launching = false;
        co_return LaunchResult::refused(stoppedMeanwhile());
    }

    auto *process = new QProcess(this);
    process->setProgram(m_serverBinaryPath);
    process->setArguments({QStringLiteral("--config"), m_home.configPath()});
    process->setWorkingDirectory(m_home.olvaneDir());
    process->setProcessEnvironment(environment);
    // Append mode for the engine as for our own lines, so neither overwrites the other.
    QFile log(m_home.serverLogPath());
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.close();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(m_home.serverLogPath(), QIODevice::Append);
    } else {
        // Our standard error for both outputs, inherited: opening it by name (/dev/stderr) fails
        // when it is a socket, as it is for an application the desktop started.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setChildProcessModifier([] { ::dup2(STDERR_FILENO, STDOUT_FILENO); });
    }
    watch(process);

    m_starting = process;
    const bool started = co_await startChild(process);
    if (!self)
        co_return LaunchResult::refused(quitting());
    m_starting = nullptr;
    m_launching = false;
    if (!started) {
        const QString reason = process->errorString();
        appendToLog(QStringLiteral("[Olvane] failed to launch engine at %1: %2").arg(m_serverBinaryPath, reason));
        process->deleteLater();
        co_return LaunchResult::refused(QStringLiteral("The engine could not be launched: ") + reason);
    }
    if (m_shutDown || m_stopCount != m_launchStopCount) {
        // Stopped (or quitting) while the process came up: it must not outlive that stop.
        retire(process);
        co_return LaunchResult::refused(m_shutDown ? quitting() : stoppedMeanwhile());
    }
    m_process = process;
    QTimer::singleShot(m_timings.runningDelay, process, [this, process] {
        // Only the engine still current and alive counts as running.
        if (process == m_process && process->state() == QProcess::Running)
            setRunning(true);
    });
    co_return LaunchResult::running();
}

void ServerManager::stopAll()
{
    ++m_stopCount;
    if (m_process)
        retire(m_process);
    m_process = nullptr;
    setRunning(false);
}

QCoro::Task<LaunchResult> ServerManager::restartServer()
{
    stopAll();
    const QPointer<ServerManager> self(this);
    const LaunchResult launch = co_await startServer();
    if (!self || !launch.isRunning())
        co_return launch;
    // An engine that cannot read its configuration exits at once: only one still up after the
    // running delay has restarted.
    const QPointer<QProcess> process = m_process;
    const int stops = m_stopCount;
    const auto exitOf = [](int code, QProcess::ExitStatus status) { return engineExitReason(status == QProcess::CrashExit, code); };
    std::optional<QString> exit;
    const QObject watcher;
    if (!process) {
        exit = QStringLiteral("exited");
    } else if (process->state() == QProcess::NotRunning) {
        exit = exitOf(process->exitCode(), process->exitStatus());
    } else {
        connect(process, &QProcess::finished, &watcher,
                [&exit, exitOf](int code, QProcess::ExitStatus status) { exit = exitOf(code, status); });
        co_await waitForExit(process.data(), m_timings.runningDelay);
    }
    if (!self || m_shutDown)
        co_return LaunchResult::refused(quitting());
    if (m_stopCount != stops)
        co_return LaunchResult::refused(stoppedMeanwhile());
    if (exit)
        co_return LaunchResult::refused(QStringLiteral("The engine %1 right after it started; server.log says why.").arg(*exit));
    co_return LaunchResult::running();
}

QCoro::Task<bool> ServerManager::waitForServerHealth()
{
    const QUrl url = m_healthUrl;
    const ServerTimings timings = m_timings;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    for (int attempt = 0; attempt < timings.healthAttempts; ++attempt) {
        QNetworkRequest request(url);
        request.setTransferTimeout(int(timings.healthRequestTimeout.count()));
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // Only the status counts: a body that never ends is cut off, not collected.
        limitAnswerSize(reply.get(), kRecordAnswerLimit);
        co_await reply.get();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            co_return true;
        if (attempt + 1 < timings.healthAttempts)
            co_await QCoro::sleepFor(timings.healthPause);
    }
    co_return false;
}

void ServerManager::shutdownNow()
{
    m_shutDown = true;
    ++m_stopCount;
    m_statusTimer.stop();
    // A launch still coming up is stopped too, or it would outlive the application.
    terminateWithin(m_retired + QList<QPointer<QProcess>>{m_process, m_starting}, m_timings.quitGrace);
}

void ServerManager::appendToLog(const QString &message)
{
    appendServerLogLine(m_home.serverLogPath(), message);
}

QCoro::Task<QProcessEnvironment> ServerManager::engineEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OLVANE_SERVER_CONFIG"), m_home.configPath());
    const std::optional<QString> access = KeychainStore::getPref(SyncCredentials::accessTokenKey);
    if (!access)
        co_return environment;
    QString token = *access;
    const std::optional<QString> refresh = KeychainStore::getPref(SyncCredentials::refreshTokenKey);
    if (refresh && m_tokenRefresher)
        token = co_await m_tokenRefresher(*access, *refresh, m_timings.refreshWait);
    environment.insert(QStringLiteral("OLVANE_SYNC_API_KEY"), token);
    co_return environment;
}

QCoro::Task<> ServerManager::waitForRetiredEngines()
{
    const QList<QPointer<QProcess>> retired = m_retired;
    const auto grace = m_timings.stopGrace;
    for (const QPointer<QProcess> &process : retired) {
        if (process)
            co_await killIfStillRunning(process.data(), grace);
    }
}

void ServerManager::watch(QProcess *process)
{
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        appendToLog(QStringLiteral("[Olvane] engine process ") + engineExitReason(status == QProcess::CrashExit, exitCode));
        // An engine stopped earlier must never change what the current one reports.
        if (process == m_process)
            setRunning(false);
        m_retired.removeAll(process);
        process->deleteLater();
    });
}

void ServerManager::retire(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    m_retired.append(process);
}

void ServerManager::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged(running);
}

void ServerManager::setStatusChecksPaused(bool paused)
{
    if (m_shutDown || paused == !m_statusTimer.isActive())
        return;
    if (paused) {
        m_statusTimer.stop();
        return;
    }
    checkStatus();
    m_statusTimer.start();
}

void ServerManager::checkStatus()
{
    setRunning(m_process && m_process->state() == QProcess::Running);
}

} // namespace olvane::engine
