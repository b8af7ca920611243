/*
 * Answers where config folders, desktop entries and executables are, from the fields of a
 * ClientEnvironment rather than from the live process. fromSystem fills those fields once from the
 * process environment, and the queries then combine them with file system checks. XDG values fall
 * back to home-based defaults when they are empty or relative. Colon-separated lists skip empty
 * and relative entries.
 */
#include "connectors/ClientEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#ifndef OLVANE_INSTALL_BINDIR
#define OLVANE_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace olvane::connectors {

namespace {

QString absoluteOr(const QString &value, const QString &fallback)
{
    // An empty or relative value counts as unset: for example, XDG_CONFIG_HOME set to "cfg" gives
    // <home>/.config.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

} // namespace

ClientEnvironment ClientEnvironment::fromSystem()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ClientEnvironment result;
    result.home = QDir::homePath();
    result.xdgConfigHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    result.xdgDataHome = env.value(QStringLiteral("XDG_DATA_HOME"));
    result.xdgDataDirs = env.value(QStringLiteral("XDG_DATA_DIRS"));
    // An unset PATH stays a null string, which pathContains treats as containing nothing.
    result.path = env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH")) : QString();
    // applicationFilePath needs an application object, so without one executablePath stays empty
    // and findOwnExecutable searches only the install folder.
    if (QCoreApplication::instance())
        result.executablePath = QCoreApplication::applicationFilePath();
    result.installBinDir = QStringLiteral(OLVANE_INSTALL_BINDIR);
    return result;
}

QString ClientEnvironment::homeFile(const QString &relativePath) const
{
    return QDir(home).filePath(relativePath);
}

QString ClientEnvironment::configHome() const
{
    return absoluteOr(xdgConfigHome, homeFile(QStringLiteral(".config")));
}

QString ClientEnvironment::configFile(const QString &relativePath) const
{
    return QDir(configHome()).filePath(relativePath);
}

bool ClientEnvironment::pathContains(const QString &text) const
{
    return !path.isNull() && path.contains(text, Qt::CaseSensitive);
}

bool ClientEnvironment::executableOnPath(const QString &name) const
{
    // Empty and relative entries are skipped, so the current folder is never searched.
    for (const QString &dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir) && isExecutableFile(QDir(dir).filePath(name)))
            return true;
    }
    return false;
}

bool ClientEnvironment::desktopEntryInstalled(const QStringList &ids) const
{
    // The user data folder is searched first, then each absolute folder in XDG_DATA_DIRS, or
    // /usr/local/share and /usr/share when that variable is empty.
    QStringList dataDirs{absoluteOr(xdgDataHome, homeFile(QStringLiteral(".local/share")))};
    const QString dirs = xdgDataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : xdgDataDirs;
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dataDirs.append(dir);
    }
    for (const QString &dataDir : std::as_const(dataDirs)) {
        const QDir applications(QDir(dataDir).filePath(QStringLiteral("applications")));
        const QStringList entries = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QString &entry : entries) {
            // chopped(8) drops the ".desktop" suffix. For the id "Foo", both "foo.desktop" and
            // "org.x.foo.desktop" match, but "xfoo.desktop" does not.
            const QString stem = entry.chopped(8).toLower();
            for (const QString &id : ids) {
                const QString wanted = id.toLower();
                if (stem == wanted || stem.endsWith(QLatin1Char('.') + wanted))
                    return true;
            }
        }
    }
    return false;
}

QString ClientEnvironment::executableDir() const
{
    return executablePath.isEmpty() ? QString() : QFileInfo(executablePath).absolutePath();
}

QString ClientEnvironment::findOwnExecutable(const QStringList &names) const
{
    // Comparing canonical paths resolves symlinks, so a link that points at our own executable is
    // rejected as well.
    const QString self = executablePath.isEmpty() ? QString() : QFileInfo(executablePath).canonicalFilePath();
    QStringList folders;
    if (!executablePath.isEmpty())
        folders.append(executableDir());
    if (!installBinDir.isEmpty())
        folders.append(installBinDir);
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &name : names) {
            const QString candidate = QDir(folder).filePath(name);
            // Our desktop executable is called "olvane" too: it is never the helper.
            if (isExecutableFile(candidate) && (self.isEmpty() || QFileInfo(candidate).canonicalFilePath() != self))
                return candidate;
        }
    }
    return QString();
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace olvane::connectors
