#include "connectors/ConfigFileIo.h"

#include "engine/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace olvane::connectors {

ConfigFileContent readConfigFile(const QString &path)
{
    ConfigFileContent content;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return content;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        content.state = ConfigFileContent::State::Unreadable;
        content.error = info.isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return content;
    }
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.state = ConfigFileContent::State::Unreadable;
        content.error = file.errorString();
        content.bytes.clear();
        return content;
    }
    content.state = ConfigFileContent::State::Read;
    return content;
}

std::optional<QString> decodeUtf8Strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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
