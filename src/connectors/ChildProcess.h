#pragma once

#include <QByteArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace olvane::connectors {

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
// outputs captured in full. Past the time limit it is asked to terminate, then killed.
QCoro::Task<ChildProcessResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeLimit);

} // namespace olvane::connectors
