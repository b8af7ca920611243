/*
 * Runs a tunnel helper found in a list of folders, pointed at a local HTTP port, and reports its
 * progress as TunnelState through stateChanged. launch starts the process and arms a start
 * time-out. consumeOutput scans the merged output for the public URL and switches to Running.
 * handleExit restarts the helper with growing delays while the tunnel setting is on. m_generation
 * goes up with each launch, stop and shutdown, so a restart scheduled for an older run does
 * nothing. Only the helper in m_process may change the state; stopped helpers wait in m_retired.
 */
#include "engine/TunnelManager.h"

#include "engine/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>

#include <memory>

namespace olvane::engine {

namespace {

const QString helperName = QStringLiteral("cloudflared");
// Past 64,000 characters only the last 16,000 are kept, which bounds the buffer while keeping
// recent output, where a URL would appear.
constexpr qsizetype outputLimit = 64000;
constexpr qsizetype outputKept = 16000;

} // namespace

QStringList TunnelManager::defaultSearchFolders()
{
    // The application's own folder is searched before PATH, which is split at ':'.
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders += {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    return folders;
}

TunnelManager::TunnelManager(const TunnelTimings &timings, const QStringList &searchFolders, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_searchFolders(searchFolders)
{
    qRegisterMetaType<TunnelState>();
    m_startTimeout.setSingleShot(true);
    m_startTimeout.setInterval(m_timings.startTimeout);
    connect(&m_startTimeout, &QTimer::timeout, this, &TunnelManager::startTimedOut);
    if (!binaryAvailable())
        m_state = TunnelState::notInstalled();
}

TunnelManager::~TunnelManager()
{
    shutdownNow();
}

TunnelManager *TunnelManager::shared()
{
    // A QPointer, so a deleted instance is replaced on the next call.
    static QPointer<TunnelManager> instance;
    if (!instance)
        instance = new TunnelManager({}, defaultSearchFolders(), QCoreApplication::instance());
    return instance;
}

QString TunnelManager::binaryPath() const
{
    for (const QString &folder : m_searchFolders) {
        const QFileInfo candidate(QDir(folder).filePath(helperName));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return {};
}

void TunnelManager::start()
{
    // Restarts call launch directly; this guard applies only to outside calls.
    if (m_state.kind() == TunnelState::Kind::Running || m_state.kind() == TunnelState::Kind::Starting)
        return;
    launch();
}

void TunnelManager::launch()
{
    const QString executable = binaryPath();
    if (executable.isEmpty()) {
        setState(TunnelState::notInstalled());
        return;
    }
    ++m_generation;
    m_output.clear();
    setState(TunnelState::starting());

    auto *process = new QProcess(this);
    process->setProgram(executable);
    process->setArguments({QStringLiteral("tunnel"), QStringLiteral("--no-autoupdate"), QStringLiteral("--url"),
                           QStringLiteral("http://127.0.0.1:8080")});
    process->setProcessChannelMode(QProcess::MergedChannels);
    // One decoder per helper keeps a character split between two reads whole.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, decoder] {
        const QString text = decoder->decode(process->readAllStandardOutput());
        // Output from a helper that was replaced is ignored.
        if (process == m_process && !text.isEmpty())
            consumeOutput(text);
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode) { handleExit(process, exitCode); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so it is deleted here.
        if (error != QProcess::FailedToStart)
            return;
        if (process == m_process) {
            m_process = nullptr;
            m_startTimeout.stop();
            setState(TunnelState::failed(QStringLiteral("Could not launch cloudflared: ") + process->errorString()));
        }
        process->deleteLater();
    });
    // Set before start() so that any signal emitted during the start already finds this process
    // current.
    m_process = process;
    m_startTimeout.start();
    process->start(QIODevice::ReadOnly);
}

void TunnelManager::consumeOutput(const QString &text)
{
    m_output += text;
    if (m_output.size() > outputLimit)
        m_output = m_output.right(outputKept);
    static const QRegularExpression urlPattern(QStringLiteral(R"(https://[a-z0-9-]+\.trycloudflare\.com)"));
    // The whole kept buffer is searched each time, so a URL split across two reads matches once
    // both parts have arrived.
    const QRegularExpressionMatch match = urlPattern.match(m_output);
    if (!match.hasMatch())
        return;
    m_startTimeout.stop();
    m_restartAttempts = 0;
    setState(TunnelState::running(match.captured()));
}

void TunnelManager::handleExit(QProcess *process, int exitCode)
{
    const bool current = process == m_process;
    // A retired helper that exits is dropped from the list.
    m_retired.removeAll(process);
    process->deleteLater();
    // A helper stopped earlier never touches the state of the one that replaced it.
    if (!current)
        return;
    m_process = nullptr;
    m_startTimeout.stop();
    if (tunnelEnabled() && m_restartAttempts < m_timings.maxRestarts) {
        ++m_restartAttempts;
        setState(TunnelState::starting());
        const quint64 generation = m_generation;
        // The delay grows with each attempt: restartStep, then twice it, then three times.
        QTimer::singleShot(m_timings.restartStep * m_restartAttempts, this, [this, generation] {
            // A stop or a new launch in the meantime raised the generation, so this timer does
            // nothing.
            if (generation == m_generation && !m_process && tunnelEnabled())
                launch();
        });
        return;
    }
    setState(TunnelState::failed(QStringLiteral("The tunnel stopped unexpectedly (exit %1). Check your internet connection and turn it on again.")
                                     .arg(exitCode)));
}

void TunnelManager::startTimedOut()
{
    if (m_state.kind() != TunnelState::Kind::Starting)
        return;
    // Passing false avoids a Stopped state just before the Failed one.
    stop(false);
    setState(TunnelState::failed(QStringLiteral("Timed out waiting for the tunnel URL. Check your internet connection and try again.")));
}

void TunnelManager::stop(bool markStopped)
{
    ++m_generation;
    m_startTimeout.stop();
    if (QProcess *process = m_process) {
        m_process = nullptr;
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            // Kept until handleExit removes it; killIfStillRunning gets killGrace to act on.
            m_retired.append(process);
            killIfStillRunning(process, m_timings.killGrace);
        }
    }
    m_restartAttempts = 0;
    if (markStopped)
        setState(TunnelState::stopped());
}

void TunnelManager::shutdownNow()
{
    ++m_generation;
    m_startTimeout.stop();
    terminateWithin(m_retired + QList<QPointer<QProcess>>{m_process}, m_timings.quitGrace);
    m_process = nullptr;
}

void TunnelManager::setState(const TunnelState &state)
{
    // An unchanged state emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool TunnelManager::tunnelEnabled()
{
    // Read on each call, so turning the setting off stops restarts at the next exit.
    return QSettings().value(QStringLiteral("zelTunnelEnabled"), false).toBool();
}

} // namespace olvane::engine
