#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QProcess;

namespace olvane::engine {

// What the connections page shows about the public tunnel.
class TunnelState
{
public:
    enum class Kind { Running, Failed, NotInstalled, Stopped, Starting };

    static TunnelState running(const QString &url) { return {Kind::Running, url}; }
    static TunnelState failed(const QString &message) { return {Kind::Failed, message}; }
    static TunnelState notInstalled() { return {Kind::NotInstalled, {}}; }
    static TunnelState stopped() { return {Kind::Stopped, {}}; }
    static TunnelState starting() { return {Kind::Starting, {}}; }

    TunnelState() = default;
    Kind kind() const { return m_kind; }
    QString url() const { return m_kind == Kind::Running ? m_text : QString(); }
    QString message() const { return m_kind == Kind::Failed ? m_text : QString(); }

    bool operator==(const TunnelState &) const = default;

private:
    TunnelState(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind = Kind::Stopped;
    QString m_text;
};

struct TunnelTimings {
    std::chrono::milliseconds startTimeout{30000}; // no URL by then: give up
    std::chrono::milliseconds restartStep{2000}; // restart n waits n steps
    int maxRestarts = 3;
    std::chrono::milliseconds killGrace{3000}; // SIGKILL after an ignored stop
    std::chrono::milliseconds quitGrace{3000}; // application quit
};

// Runs the tunnel helper `cloudflared` in quick-tunnel mode towards the local engine, picks the
// public URL from its output, restarts it a few times after an unexpected exit and stops it.
class TunnelManager : public QObject
{
    Q_OBJECT

public:
    // Where the helper is looked for: next to our executable, then PATH, /usr/local/bin, /usr/bin.
    static QStringList defaultSearchFolders();

    explicit TunnelManager(const TunnelTimings &timings = {}, const QStringList &searchFolders = defaultSearchFolders(),
                           QObject *parent = nullptr);
    ~TunnelManager() override;

    // The application's one instance.
    static TunnelManager *shared();

    TunnelState state() const { return m_state; }
    bool binaryAvailable() const { return !binaryPath().isEmpty(); }
    QString binaryPath() const;
    // The helper's output since its last start, bounded.
    QString output() const { return m_output; }

    // Starts the helper unless it runs or is starting.
    void start();
    // Stops the helper (SIGKILL if it ignores the request); markStopped shows the stopped state.
    void stop(bool markStopped);
    // For the application's quit: terminate, wait briefly, then kill.
    void shutdownNow();

Q_SIGNALS:
    void stateChanged(const olvane::engine::TunnelState &state);

private:
    void launch();
    void consumeOutput(const QString &text);
    void handleExit(QProcess *process, int exitCode);
    void startTimedOut();
    void setState(const TunnelState &state);
    static bool tunnelEnabled();

    TunnelTimings m_timings;
    QStringList m_searchFolders;
    TunnelState m_state;
    QPointer<QProcess> m_process; // the helper currently supervised
    QList<QPointer<QProcess>> m_retired; // stopped helpers not yet gone
    QString m_output;
    QTimer m_startTimeout;
    int m_restartAttempts = 0;
    // Grows with every launch and stop, so a delayed restart planned before either does nothing.
    quint64 m_generation = 0;
};

} // namespace olvane::engine

Q_DECLARE_METATYPE(olvane::engine::TunnelState)
