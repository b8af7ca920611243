#include "connectors/ConfigFileIo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    const QFileInfo existing(path);
    const bool keepMode = existing.exists();
    const QFileDevice::Permissions mode = keepMode ? existing.permissions() : QFileDevice::Permissions();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (keepMode)
        file.setPermissions(mode);
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace olvane::connectors
