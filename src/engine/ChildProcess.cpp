/*
 * Child-process helpers built on QTimers owned by the coroutine frame. A process signal restarts
 * the timer with zero delay, so one await ends on whichever comes first, the signal or the
 * time-out. QPointer guards detect a process deleted during a wait. runChildProcess combines them:
 * start, wait up to the limit, terminate and then kill, then read the outputs. terminateWithin
 * instead blocks the calling thread, for the quit path.
 */
#include "engine/ChildProcess.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace olvane::engine {

QCoro::Task<bool> startChild(QProcess *process)
{
    QPointer<QProcess> guard(process);
    QTimer wake;
    wake.setSingleShot(true);
    // A quick child may have finished by the time we resume: having started is what counts.
    bool started = false;
    // The lambdas capture locals by reference; both connections are made with the timer as
    // context, so they end with this frame.
    QObject::connect(process, &QProcess::started, &wake, [&wake, &started] {
        started = true;
        wake.start(0);
    });
    QObject::connect(process, &QProcess::errorOccurred, &wake, [&wake](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            wake.start(0);
    });
    process->start(QIODevice::ReadOnly);
    // A start that failed at once leaves the state at NotRunning, so there is nothing to wait for.
    if (process->state() == QProcess::Starting) {
        // A child stuck in Starting gets at most 30 seconds before this reports failure.
        wake.start(std::chrono::seconds(30));
        co_await qCoro(wake).waitForTimeout();
    }
    // A process deleted meanwhile counts as not started.
    co_return guard && (started || guard->state() == QProcess::Running);
}

QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds timeout)
{
    // A null or already finished process counts as exited without any wait.
    if (!process || process->state() == QProcess::NotRunning)
        co_return true;
    // The owner may delete the process as soon as it finishes, which would swallow a queued
    // wake-up aimed at the process itself; the timer belongs to this frame instead.
    QPointer<QProcess> guard(process);
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(process, &QProcess::finished, &wake, [&wake] { wake.start(0); });
    wake.start(timeout);
    co_await qCoro(wake).waitForTimeout();
    // A process deleted during the wait counts as exited.
    co_return !guard || guard->state() == QProcess::NotRunning;
}

QCoro::Task<> killIfStillRunning(QProcess *process, std::chrono::milliseconds grace)
{
    QPointer<QProcess> guard(process);
    if (co_await waitForExit(process, grace))
        co_return;
    // The process may have been deleted while waiting; then there is nothing left to kill.
    if (!guard)
        co_return;
    guard->kill();
    co_await waitForExit(guard.data(), std::chrono::milliseconds(1000));
}

QCoro::Task<ChildProcessResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeLimit)
{
    using namespace std::chrono_literals;
    ChildProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The outcome stays FailedToStart, its default, with Qt's error text as the reason.
    if (!co_await startChild(&process)) {
        result.errorString = process.errorString();
        co_return result;
    }
    if (co_await waitForExit(&process, timeLimit)) {
        result.outcome = ChildProcessResult::Outcome::Finished;
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
    } else {
        result.outcome = ChildProcessResult::Outcome::TimedOut;
        // Terminate first; killIfStillRunning then kills it if it is still running a second later.
        process.terminate();
        co_await killIfStillRunning(&process, 1s);
    }
    // Both outputs are read only after the process has ended, whether it finished or was stopped.
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.errorString = process.errorString();
    co_return result;
}

void terminateWithin(const QList<QPointer<QProcess>> &processes, std::chrono::milliseconds grace)
{
    for (QProcess *process : processes) {
        if (process && process->state() != QProcess::NotRunning)
            process->terminate();
    }
    // One shared deadline for all: the grace bounds the whole wait, so processes later in the list
    // get only what is left of it.
    const QDeadlineTimer deadline(grace);
    for (QProcess *process : processes) {
        if (process && process->state() != QProcess::NotRunning && !process->waitForFinished(int(deadline.remainingTime()))) {
            process->kill();
            // After a kill the wait for each process is capped at half a second.
            process->waitForFinished(500);
        }
    }
}

} // namespace olvane::engine
