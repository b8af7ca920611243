#pragma once

#include "engine/KeychainStore.h"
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

// Delayed actions that run only when the test advances the time past them.
class ManualClock
{
public:
    pages::DelayScheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            m_pending.append({m_now + delay, QPointer<QObject>(context), std::move(action)});
        };
    }
    void advance(std::chrono::milliseconds step)
    {
        m_now += step;
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) { return a.due < b.due; });
        while (!m_pending.isEmpty() && m_pending.first().due <= m_now) {
            const Pending next = m_pending.takeFirst();
            if (next.context)
                next.action();
        }
    }
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    QList<Pending> m_pending;
};

} // namespace olvane::settingstest
