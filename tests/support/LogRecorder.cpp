/*
 * Installs a static message handler so each Qt message's text is appended to one live recorder's
 * list under its mutex, ignoring type and context. The destructor reinstalls the handler that was
 * active before.
 */
#include "support/LogRecorder.h"

#include <QMutexLocker>

namespace olvane::test {

namespace {
LogRecorder *g_recorder = nullptr;
} // namespace

LogRecorder::LogRecorder()
{
    Q_ASSERT(!g_recorder);
    g_recorder = this;
    m_previous = qInstallMessageHandler(&LogRecorder::record);
}

LogRecorder::~LogRecorder()
{
    qInstallMessageHandler(m_previous);
    g_recorder = nullptr;
}

QStringList LogRecorder::lines() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lines;
}

void LogRecorder::record(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Messages arriving after destruction are dropped.
    if (!g_recorder)
        return;
    const QMutexLocker lock(&g_recorder->m_mutex);
    g_recorder->m_lines.append(message);
}

} // namespace olvane::test
