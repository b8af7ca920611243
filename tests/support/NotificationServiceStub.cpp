/*
 * Runs notifications_stub.py as a child process and reads back the Notify calls it writes as JSON
 * into a private temporary folder. start() waits for the script's readiness line, stop() kills it
 * and deletes the record, and calls() parses whatever the record holds.
 */
#include "support/NotificationServiceStub.h"

#include <QFile>
#include <QJsonDocument>

namespace olvane::test {

namespace {
// The script writes here and calls() reads here.
QString recordPath(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("notifications.json"));
}
} // namespace

NotificationServiceStub::~NotificationServiceStub()
{
    stop();
}

bool NotificationServiceStub::start(Mode mode)
{
    // Restarting first ends any earlier stub and clears its record.
    stop();
    m_process = std::make_unique<QProcess>();
    // Standard error goes straight to the test's output, while standard output stays readable for
    // the readiness line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The distribution's interpreter carries the D-Bus bindings.
    m_process->start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("OLVANE_SOURCE_DIR") + QStringLiteral("/tests/support/notifications_stub.py"),
                      recordPath(m_folder), mode == Mode::accept ? QStringLiteral("accept") : QStringLiteral("refuse")});
    // Waits up to 10 seconds for the script's first output, which must be exactly "ready".
    return m_process->waitForReadyRead(10000) && m_process->readLine().trimmed() == "ready";
}

void NotificationServiceStub::stop()
{
    // Runs even when no process exists, so earlier calls are forgotten.
    QFile::remove(recordPath(m_folder));
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished();
    m_process.reset();
}

QJsonArray NotificationServiceStub::calls() const
{
    QFile file(recordPath(m_folder));
    // A missing record or one that is not a JSON array yields an empty array.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

} // namespace olvane::test
