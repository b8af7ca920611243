#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QtGlobal>

// How much memory the process holds, for tests and benchmarks that must not grow with the data.
namespace olvane::test {

// One "kB" line of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 processStatusKb(QByteArrayView name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the resident peak ("VmHWM:") afresh from now; returns the resident size now in kB.
inline qint64 restartResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot restart the resident peak");
    clear.close();
    return processStatusKb("VmRSS:");
}

// How far the resident size rose above `before` (kB) since restartResidentPeak().
inline qint64 residentGrowthKb(qint64 before)
{
    return processStatusKb("VmHWM:") - before;
}

} // namespace olvane::test
