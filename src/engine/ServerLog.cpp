#include "engine/ServerLog.h"

#include <QDateTime>
#include <QFile>

namespace olvane::engine {

void appendServerLogLine(const QString &logPath, const QString &message)
{
    qInfo("%s", qUtf8Printable(message));
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + message.toUtf8() + '\n';
    QFile log(logPath);
    // Unbuffered append: one write(2) at the end of the file, whatever the engine wrote meanwhile.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        log.write(line);
}

} // namespace olvane::engine
