#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

namespace olvane::engine {

// Supervised children (the engine, the tunnel helper): the owner keeps the QProcess.

// Starts the process and waits without blocking until it runs or failed to start; true when it runs.
QCoro::Task<bool> startChild(QProcess *process);

// Waits without blocking until the process has exited; false when it still runs after the time-out.
QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds timeout);

// SIGKILL for a process still running after its grace, then a short wait for the kernel to reap it.
QCoro::Task<> killIfStillRunning(QProcess *process, std::chrono::milliseconds grace);

// The quit path only: SIGTERM to all, one shared bounded wait, then SIGKILL to those left.
void terminateWithin(const QList<QPointer<QProcess>> &processes, std::chrono::milliseconds grace);

// One-shot helpers run to completion (command-line tools asked for an answer).

struct ChildProcessResult {
    enum class Outcome { Finished, FailedToStart, TimedOut };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorString;

    bool succeeded() const { return outcome == Outcome::Finished && !crashed && exitCode == 0; }
};

// Runs a helper with an argument list (no shell), standard input from the null device and both
// outputs captured in full. Past the time limit it is asked to terminate, and killed when it is
// still running a second later; the result then holds what it wrote until then.
QCoro::Task<ChildProcessResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeLimit);

} // namespace olvane::engine
