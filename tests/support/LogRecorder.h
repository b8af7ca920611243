#pragma once

#include <QMutex>
#include <QStringList>
#include <QtMessageHandler>

namespace olvane::test {

// Records what the application logs while it exists, in place of printing it. One at a time.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    // The lines logged so far, oldest first, from any thread.
    QStringList lines() const;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace olvane::test
