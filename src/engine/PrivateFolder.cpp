/*
 * Finds a folder only the user can enter. It tries Olvane under $XDG_RUNTIME_DIR first, else one
 * temporary folder that lives as long as the process. makePrivate creates the path, sets mode 0700
 * and then checks the result, rejecting a symbolic link or any other permissions.
 */
#include "engine/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace olvane::engine {

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool makePrivate(const QString &path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, ownerOnlyFolder))
        return false;
    const QFileInfo info(path);
    // For a folder the process owns, Qt reports the owner's bits both as Owner and as User flags,
    // so only 0700 matches this exact set.
    return info.isDir() && !info.isSymLink() && info.permissions() == (ownerOnlyFolder | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                                       | QFileDevice::ExeUser);
}

} // namespace

QString privateTemporaryFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString folder = QDir(runtime).filePath(QStringLiteral("Olvane"));
        if (makePrivate(folder))
            return folder;
    }
    // Static: created on first need, reused by later calls and removed when the process ends.
    static QTemporaryDir fallback(QDir::tempPath() + QStringLiteral("/olvane-XXXXXX"));
    if (fallback.isValid() && makePrivate(fallback.path()))
        return fallback.path();
    return QString();
}

bool restrictToOwner(const QString &filePath)
{
    return QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace olvane::engine
