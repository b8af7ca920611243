/*
 * Runs one helper process to the end inside a coroutine and packs how it ended, its exit details
 * and both captured outputs into a ChildProcessResult.
 */
#include "connectors/ChildProcess.h"

#include <QProcess>
#include <qcoro/qcoroprocess.h>

namespace olvane::connectors {

using namespace std::chrono_literals;

QCoro::Task<ChildProcessResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeLimit)
{
    ChildProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // A failed start returns at once with the outcome left at its default FailedToStart and only
    // the error text filled in.
    if (!co_await qCoro(process).start()) {
        result.errorString = process.errorString();
        co_return result;
    }
    co_await qCoro(process).waitForFinished(timeLimit);
    // Still running after the wait means the time limit passed, so the exit code and crash flag
    // keep their defaults and succeeded() is false.
    if (process.state() != QProcess::NotRunning) {
        result.outcome = ChildProcessResult::Outcome::TimedOut;
        process.terminate();
        co_await qCoro(process).waitForFinished(1s);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            co_await qCoro(process).waitForFinished(1s);
        }
    } else {
        result.outcome = ChildProcessResult::Outcome::Finished;
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
    }
    // Output is read only once the process has stopped, so a helper that timed out still reports
    // what it wrote before it was stopped.
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.errorString = process.errorString();
    co_return result;
}

} // namespace olvane::connectors
