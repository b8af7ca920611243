#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace olvane::test {

// Keeps a file and the folder holding it from being deleted while it lives: the file is made
// immutable for the superuser, whom permissions do not bind; for anyone else the folder loses its
// write permission. holds() is false where neither is possible (a file system without the
// attribute).
class UndeletableFile
{
public:
    explicit UndeletableFile(QString path)
        : m_path(std::move(path))
    {
        if (::geteuid() == 0)
            m_held = setImmutable(true);
        else
            m_held = QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~UndeletableFile()
    {
        if (!m_held)
            return;
        if (::geteuid() == 0)
            setImmutable(false);
        else
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;

    bool holds() const { return m_held; }

private:
    QString folder() const { return QFileInfo(m_path).absolutePath(); }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_held = false;
};

} // namespace olvane::test
