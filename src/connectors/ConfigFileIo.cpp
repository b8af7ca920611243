#include "connectors/ConfigFileIo.h"

#include "engine/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace olvane::connectors {

ConfigFileContent readConfigFile(const QString &path)
{
    ConfigFileContent content;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return content;
    auto bytes = engine::readFileBytes(path, &content.error);
    if (!bytes) {
        content.state = ConfigFileContent::State::Unreadable;
        return content;
    }
    content.bytes = std::move(*bytes);
    content.state = ConfigFileContent::State::Read;
    return content;
}

void makeTimestampedBackup(const QString &path)
{
    const QString backup = path + QStringLiteral(".bak.") + QString::number(QDateTime::currentSecsSinceEpoch());
    QFile::copy(path, backup); // refuses to replace an existing file
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (engine::writeFileAtomically(path, bytes, std::nullopt, &error))
        return QString();
    return error.isEmpty() ? QStringLiteral("the file could not be replaced") : error;
}

} // namespace olvane::connectors
