#pragma once

#include "engine/KeychainStore.h"
#include "pages/ManualClock.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

// What the settings tests share: a home folder of their own (so the engine's data folder, the
// preferences and the secrets are the test's) and a clock the test moves by hand.
namespace olvane::settingstest {

// Call once per test executable, before anything reads a preference.
inline QTemporaryDir &temporaryHome()
{
    static QTemporaryDir home;
    static const bool prepared = [] {
        test::useTemporaryUserFolders(home.path());
        qputenv("HOME", QFile::encodeName(home.path()));
        engine::KeychainStore::resetForTesting();
        return true;
    }();
    Q_UNUSED(prepared);
    return home;
}

inline QString configPath(const QString &folder = QStringLiteral(".olvane"))
{
    return temporaryHome().path() + u'/' + folder + QStringLiteral("/config.toml");
}

inline void writeConfig(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline void removeConfig()
{
    QFile::remove(configPath());
}

// A file where the data folder should be, so every save fails, for as long as it lives.
class BlockedDataFolder
{
public:
    BlockedDataFolder()
        : m_folder(QFileInfo(configPath()).absolutePath())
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

inline QByteArray readConfig()
{
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appends the outcome of every action that ends in actions; outcomes must outlive actions.
inline void recordOutcomes(pages::ActionContext *actions, QList<pages::ActionOutcome> &outcomes)
{
    QObject::connect(actions, &pages::ActionContext::finished, actions,
                     [&outcomes](const QString &, const pages::ActionOutcome &outcome) { outcomes.append(outcome); });
}

using ManualClock = pagetest::ManualClock;

} // namespace olvane::settingstest
