/*
 * Renames an unusable file to a timestamped name beside it.
 */
#include "model/FileSetAside.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace olvane::model {

QString setFileAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QLatin1String(".corrupt-") + stamp;
    QString target = base;
    // Within the same second the names count up: first the bare stamp, then "-1", then "-2".
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace olvane::model
