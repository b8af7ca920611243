#pragma once

#include "engine/KeychainStore.h"
#include "engine/SecretBackend.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace olvane::test {

// While it lives, credentials cannot be stored, as under a keyring that refuses them: they go to
// the credentials file, and a plain file stands where its folder belongs (which stops root too).
// A credential written meanwhile is kept for the session only. Use after useTemporaryUserFolders.
class RefusedCredentials
{
public:
    RefusedCredentials()
        : m_hadBackend(qEnvironmentVariableIsSet("OLVANE_SECRET_BACKEND"))
        , m_backend(qgetenv("OLVANE_SECRET_BACKEND"))
        , m_folder(QFileInfo(engine::secretFilePath()).absolutePath())
    {
        qputenv("OLVANE_SECRET_BACKEND", "file");
        QDir(m_folder).removeRecursively();
        QDir().mkpath(QFileInfo(m_folder).absolutePath());
        QFile blocker(m_folder);
        if (blocker.open(QIODevice::WriteOnly))
            blocker.close();
        engine::KeychainStore::resetForTesting();
    }
    ~RefusedCredentials()
    {
        QFile::remove(m_folder);
        if (!m_hadBackend)
            qunsetenv("OLVANE_SECRET_BACKEND");
        else
            qputenv("OLVANE_SECRET_BACKEND", m_backend);
        engine::KeychainStore::resetForTesting();
    }
    RefusedCredentials(const RefusedCredentials &) = delete;
    RefusedCredentials &operator=(const RefusedCredentials &) = delete;

    // Why the store refuses, in its own words.
    static QString reason() { return engine::secretFilePath() + QStringLiteral(" cannot be written"); }
    // What a save says meanwhile in place of "Saved".
    static QString notice() { return QStringLiteral("Kept for this session only: %1.").arg(reason()); }

private:
    bool m_hadBackend;
    QByteArray m_backend;
    QString m_folder;
};

} // namespace olvane::test
