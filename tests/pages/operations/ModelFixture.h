#pragma once

#include "pages/operations/ModelManagerState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A home folder of the test's own with the engine's data folder in it: config.toml and the
// models folder, and a stand-in llama-server that tests put where they want it found.
namespace olvane::modeltest {

struct ModelHome {
    QTemporaryDir home;

    // No fixed llama-server places unless a test gives some, so the machine's own never counts.
    pages::LocalModelSetup setup(const QStringList &llamaServerPaths = {}) const
    {
        pages::LocalModelSetup result = pages::LocalModelSetup::standard(home.path());
        result.llamaServerPaths = llamaServerPaths;
        return result;
    }
    QString configPath() const { return setup().configPath; }
    QString modelsFolder() const { return setup().modelsFolder; }

    void writeConfig(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Empty for a missing file.
    QByteArray readConfig() const
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A model file of `bytes` bytes in the models folder; its absolute path.
    QString addModel(const QString &name, qint64 bytes = 0) const
    {
        QDir().mkpath(modelsFolder());
        const QString path = QDir(modelsFolder()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(bytes);
        return path;
    }
    // An executable script standing in for llama-server.
    QString standInServer(const QString &name = QStringLiteral("llama-server")) const
    {
        const QString path = QDir(home.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nexit 0\n");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
};

// A file where the data folder should be, so every save fails while it lives.
class BlockedDataFolder
{
public:
    explicit BlockedDataFolder(const ModelHome &home)
        : m_folder(QFileInfo(home.configPath()).absolutePath())
    {
        QDir(m_folder).removeRecursively();
        QFile blocker(m_folder);
        if (blocker.open(QIODevice::WriteOnly))
            blocker.close();
    }
    ~BlockedDataFolder() { QFile::remove(m_folder); }
    BlockedDataFolder(const BlockedDataFolder &) = delete;
    BlockedDataFolder &operator=(const BlockedDataFolder &) = delete;

private:
    QString m_folder;
};

} // namespace olvane::modeltest
