/*
 * Reads, backs up and atomically rewrites a client's configuration file, and undoes one recorded
 * write. takeBack checks that the file still holds the written bytes before it restores the
 * earlier bytes or deletes the file the write created.
 */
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
    // A dangling symlink is not Missing: it goes on to the read, and a failed read makes it
    // Unreadable.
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

QString makeTimestampedBackup(const QString &path)
{
    // The name is built from whole seconds, so a second backup in the same second finds the name
    // taken, the copy fails and the result is empty.
    const QString backup = path + QStringLiteral(".bak.") + QString::number(QDateTime::currentSecsSinceEpoch());
    // Refuses to replace an existing file.
    return QFile::copy(path, backup) ? backup : QString();
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (engine::writeFileAtomically(path, bytes, std::nullopt, &error))
        return QString();
    // An engine failure with no message still gives a non-empty error, because an empty string
    // means success.
    return error.isEmpty() ? QStringLiteral("the file could not be replaced") : error;
}

std::optional<QString> ConfigFileEdit::takeBack() const
{
    const ConfigFileContent now = readConfigFile(path);
    if (now.state != ConfigFileContent::State::Read || now.bytes != written)
        return QStringLiteral("the file was changed since, so Olvane leaves it as it is");
    if (before.exists()) {
        // The file keeps the mode it has, which the install's write kept too.
        const QString error = writeFileAtomically(path, before.bytes);
        if (!error.isEmpty())
            return error;
    } else if (QFile file(path); !file.remove()) {
        return file.errorString();
    }
    // The backup is removed only after the file is back in place, and a failure to remove it is
    // not reported.
    if (!backup.isEmpty())
        QFile::remove(backup);
    return std::nullopt;
}

} // namespace olvane::connectors
