#pragma once

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QProcess>

#include <chrono>

namespace olvane::engine {

// Starts the process and waits without blocking until it runs or failed to start; true when it runs.
QCoro::Task<bool> startChild(QProcess *process);

// Waits without blocking until the process has exited; false when it still runs after the time-out.
QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds timeout);

// SIGKILL for a process still running after its grace, then a short wait for the kernel to reap it.
QCoro::Task<> killIfStillRunning(QProcess *process, std::chrono::milliseconds grace);

// The quit path only: SIGTERM to all, one shared bounded wait, then SIGKILL to those left.
void terminateWithin(const QList<QPointer<QProcess>> &processes, std::chrono::milliseconds grace);

} // namespace olvane::engine
