#pragma once

#include "connectors/ClientEnvironment.h"
#include "support/TestSupport.h"
#include "support/UndeletableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace olvane::test {

// A home folder, XDG folders, PATH and our own executable's folder, all inside one temp folder.
class ConnectorTestEnvironment
{
public:
    ConnectorTestEnvironment()
    {
        env.home = m_dir.filePath(QStringLiteral("home"));
        env.xdgDataHome = m_dir.filePath(QStringLiteral("home/.local/share"));
        env.xdgDataDirs = m_dir.filePath(QStringLiteral("share"));
        env.path = m_dir.filePath(QStringLiteral("bin"));
        env.executablePath = m_dir.filePath(QStringLiteral("app/olvane"));
        env.installBinDir = m_dir.filePath(QStringLiteral("prefix/bin"));
        QDir().mkpath(env.home);
        QDir().mkpath(env.path);
        writeFile(env.executablePath, "#!/bin/sh\n", true);
    }

    QString root() const { return m_dir.path(); }
    QString appDir() const { return m_dir.filePath(QStringLiteral("app")); }
    QString homePath(const QString &relative) const { return QDir(env.home).filePath(relative); }

    static void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write test file");
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A file that reads as bytes but that no save replaces, root's included: a link to one whose
    // name leaves no room for the save file's temporary name.
    void writeUnreplaceableFile(const QString &path, const QByteArray &bytes) const
    {
        const QString target = root() + QLatin1Char('/') + QString(250, QLatin1Char('n'));
        writeFile(target, bytes);
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFile::link(target, path))
            qFatal("cannot link test file");
    }

    // Backups made beside a file.
    static QStringList backupsOf(const QString &path)
    {
        const QFileInfo info(path);
        return info.dir().entryList({info.fileName() + QStringLiteral(".bak.*")}, QDir::Files);
    }

    connectors::ClientEnvironment env;

private:
    QTemporaryDir m_dir;
};

} // namespace olvane::test
