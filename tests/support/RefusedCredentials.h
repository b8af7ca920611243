#pragma once

#include "engine/SecretBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace olvane::test {

// A file where the credentials folder should be, so the secret store tests use (the file, see
// useTemporaryUserFolders) refuses every credential for as long as this lives, even for root.
// Credentials stored before are dropped.
class RefusedCredentials
{
public:
    RefusedCredentials()
        : m_folder(QFileInfo(engine::secretFilePath()).absolutePath())
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
        QFile blocker(m_folder);
        if (blocker.open(QIODevice::WriteOnly))
            blocker.close();
    }
    ~RefusedCredentials() { QFile::remove(m_folder); }
    RefusedCredentials(const RefusedCredentials &) = delete;
    RefusedCredentials &operator=(const RefusedCredentials &) = delete;

    // Why the store refuses, in its own words.
    static QString reason() { return engine::secretFilePath() + QStringLiteral(" cannot be written"); }

private:
    QString m_folder;
};

} // namespace olvane::test
