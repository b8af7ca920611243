#include "engine/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace olvane::engine {

namespace {

enum class ModeRule { KeepExisting, Always };

bool saveAtomically(const QString &path, const QByteArray &data, std::optional<QFileDevice::Permissions> mode, ModeRule rule,
                    QString *errorString = nullptr)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    const auto fail = [&] {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    // The temporary file takes its final mode before it holds any content.
    if (mode && (rule == ModeRule::Always || !existed) && !file.setPermissions(*mode))
        return fail();
    if (file.write(data) != data.size())
        return fail();
    if (!file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, std::optional<QFileDevice::Permissions> newFileMode,
                         QString *errorString)
{
    return saveAtomically(path, data, newFileMode, ModeRule::KeepExisting, errorString);
}

bool writeSecretFile(const QString &path, const QByteArray &data)
{
    return saveAtomically(path, data, ownerOnlyFile, ModeRule::Always);
}

bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir().mkpath(info.absolutePath());
    return QDir().mkdir(info.absoluteFilePath(), ownerOnlyFolder) || QFileInfo(path).isDir();
}

} // namespace olvane::engine
