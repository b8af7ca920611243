/*
 * Stores configuration bytes with owner-only access and runs read-edit-write patches over a file.
 * writeConfigFile samples the old permissions before writeSecretFile replaces the file, so it can
 * note in server.log that group or others had any access. patchConfigFile reads the current text,
 * hands it to the edit callback and stores the result through writeConfigFile.
 */
#include "engine/config/ConfigFile.h"

#include "engine/SafeFile.h"
#include "engine/ServerLog.h"

#include <QDir>

#include <QFileInfo>

namespace olvane::engine {

bool writeConfigFile(const QString &path, const QByteArray &bytes)
{
    constexpr QFileDevice::Permissions othersMayUse = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo before(path);
    // Sampled before the write, because the new file is owner-only; any group or other bit counts
    // as shared, so 0640 is logged and 0600 is not.
    const bool wasShared = before.exists() && (before.permissions() & othersMayUse);
    if (!writeSecretFile(path, bytes))
        return false;
    if (wasShared)
        appendServerLogLine(before.dir().filePath(QStringLiteral("server.log")),
                            QStringLiteral("%1 holds keys, so it is now readable only by you (mode 0600); other users could read it before.")
                                .arg(path));
    return true;
}

SaveResult patchConfigFile(const QString &path, const std::function<PatchedText(const QString &)> &edit)
{
    QString text;
    if (QFileInfo::exists(path)) {
        const auto read = readUtf8File(path);
        if (!read)
            return PatchError::unreadable(path);
        text = *read;
    }

    const PatchedText patched = edit(text);
    if (!patched.ok())
        return patched.error->withPath(path);

    makePrivateFolder(QFileInfo(path).absolutePath());
    if (!writeConfigFile(path, patched.text.toUtf8()))
        return PatchError::unwritable(path);
    return std::nullopt;
}

} // namespace olvane::engine
