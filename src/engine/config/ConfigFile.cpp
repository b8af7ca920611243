#include "engine/config/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace olvane::engine {

namespace {

enum class ReadStatus { Missing, Unreadable, Read };

ReadStatus readFile(const QString &path, QString &text)
{
    if (!QFileInfo::exists(path))
        return ReadStatus::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::Unreadable;
    // The byte order mark stays in the text so that a rewrite keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return decoder.hasError() ? ReadStatus::Unreadable : ReadStatus::Read;
}

} // namespace

std::optional<QString> ConfigFile::readText(const QString &path)
{
    QString text;
    if (readFile(path, text) != ReadStatus::Read)
        return std::nullopt;
    return text;
}

SaveResult ConfigFile::patch(const QString &path, const std::function<PatchedText(const QString &)> &edit)
{
    QString text;
    const ReadStatus status = readFile(path, text);
    if (status == ReadStatus::Unreadable)
        return PatchError::unreadable(path);

    const PatchedText patched = edit(text);
    if (!patched.ok())
        return patched.error->withPath(path);

    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return PatchError::unwritable(path);
    if (status == ReadStatus::Missing)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = patched.text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return PatchError::unwritable(path);
    return std::nullopt;
}

} // namespace olvane::engine
