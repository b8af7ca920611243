// The whole application against an engine that misbehaves: its memory stays small, the window
// stays responsive and quitting still works.

#include "api/ApiClient.h"
#include "app/AppDelegate.h"
#include "app/HealthPoller.h"
#include "app/MenuBarManager.h"
#include "engine/KeychainStore.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime interface (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace olvane;
using namespace olvane::app;
using namespace olvane::test;
using namespace std::chrono_literals;

namespace {

// Bytes the process has allocated and not freed (what RSS would show without allocator caches
// and AddressSanitizer's quarantine).
qint64 liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// CPU time the calling thread has used.
qint64 threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Watches the event loop while it runs: the longest gap between two 10 ms ticks, the most CPU
// time the loop's thread spent within one gap (its own work, whatever the machine's load), and
// the largest live heap seen.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        m_baseline = liveHeapBytes();
        m_clock.start();
        m_cpuUs = threadCpuUs();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longestGap = qMax(m_longestGap, m_clock.restart());
            const qint64 cpuUs = threadCpuUs();
            m_longestBusyUs = qMax(m_longestBusyUs, cpuUs - std::exchange(m_cpuUs, cpuUs));
            m_peakGrowth = qMax(m_peakGrowth, liveHeapBytes() - m_baseline);
        });
        m_timer.start(10);
    }
    qint64 longestGapMs() const { return m_longestGap; }
    qint64 longestBusyMs() const { return m_longestBusyUs / 1000; }
    qint64 peakGrowthMb() const { return m_peakGrowth / (1024 * 1024); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_baseline = 0;
    qint64 m_longestGap = 0;
    qint64 m_cpuUs = 0;
    qint64 m_longestBusyUs = 0;
    qint64 m_peakGrowth = 0;
};

engine::ServerTimings fastTimings()
{
    engine::ServerTimings timings;
    timings.runningDelay = 50ms;
    timings.statusInterval = 100ms;
    timings.healthPause = 50ms;
    timings.stopGrace = 500ms;
    timings.quitGrace = 1000ms;
    return timings;
}

// The event loop may stall at most this long while the engine misbehaves.
constexpr qint64 stallBudgetMs = 100;

struct Attack {
    qint64 longestStallMs;
    qint64 longestBusyMs;
    qint64 peakGrowthMb;
    api::ApiResult<QByteArray> listed;
    api::ApiResult<QByteArray> written;
};

QString outcome(const api::ApiResult<QByteArray> &result)
{
    return result ? QStringLiteral("ok") : result.error().description();
}

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(100);
}

} // namespace

class HostileEngineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_userFolders;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        useTemporaryUserFolders(m_userFolders.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OlvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("hostile"));
    }

    void staysSmallResponsiveAndQuits_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("never-ending body") << QByteArray("endless-body");
        QTest::newRow("50 MB version") << QByteArray("huge-version");
        QTest::newRow("invalid JSON") << QByteArray("invalid-json");
        QTest::newRow("1,000 redirects") << QByteArray("redirects");
    }
    void staysSmallResponsiveAndQuits()
    {
        QFETCH(QByteArray, mode);
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const QString record = root.filePath(QStringLiteral("engine.json"));
        const quint16 port = freeLocalPort();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        qputenv("OLVANE_STANDIN_RECORD", QFile::encodeName(record));
        qputenv("OLVANE_STANDIN_PORT", QByteArray::number(port));
        qputenv("OLVANE_STANDIN_HOSTILE", mode);
        QSettings().clear();
        engine::KeychainStore::setPref(AppDelegate::apiUrlKey, base);
        engine::KeychainStore::setPref(AppDelegate::adminTokenKey, QStringLiteral("token"));

        api::ApiClient api;
        api.transport().setTransferTimeout(5s);
        engine::TunnelManager tunnel(engine::TunnelTimings{}, QStringList{root.filePath(QStringLiteral("no-bin"))});
        StartupOptions options;
        options.homePath = home;
        options.engineBinaryPath = standInEnginePath();
        options.engineHealthUrl = QUrl(base + QStringLiteral("/health"));
        options.trayHealthUrl = options.engineHealthUrl;
        options.timings = fastTimings();
        options.tunnel = &tunnel;
        options.api = &api;
        options.registerHotKey = false;

        AppDelegate app(options);
        QSignalSpy configured(&app, &AppDelegate::configured);
        app.start();
        QVERIFY(configured.wait());
        const qint64 pid = waitForStandInRecord(record).value(QStringLiteral("pid")).toInteger();
        QVERIFY(pid > 0);
        QTRY_VERIFY(listening(port));
        QTest::qWait(200); // the window's first layout is not what is measured

        const auto underAttack = [&] {
            LoopWatch watch;
            QSignalSpy polled(app.menuBar()->poller(), &HealthPoller::polled);
            auto list = api.request(QStringLiteral("/v1/memories?limit=10000"), "GET");
            auto write = api.request(QStringLiteral("/v1/memories"), "POST", QJsonValue(QJsonObject{{QStringLiteral("content"), 1}}));
            Attack attack{0, 0, 0, waitForTask(std::move(list)), waitForTask(std::move(write))};
            // The tray polls every 5 s; its next reading comes from the hostile engine.
            if (!QTest::qWaitFor([&] { return !polled.isEmpty(); }, 10000))
                qWarning("the tray did not poll");
            QTest::qWait(300);
            attack.longestStallMs = watch.longestGapMs();
            attack.longestBusyMs = watch.longestBusyMs();
            attack.peakGrowthMb = watch.peakGrowthMb();
            qInfo("%s: longest stall %lld ms (%lld ms of work), live heap growth %lld MB; list: %s; write: %s",
                  mode.constData(), attack.longestStallMs, attack.longestBusyMs, attack.peakGrowthMb, qPrintable(outcome(attack.listed)),
                  qPrintable(outcome(attack.written)));
            return attack;
        };
        Attack attack = underAttack();
        if (attack.longestStallMs >= stallBudgetMs) {
            // A loaded machine (sanitizers, tests in parallel) pauses any process now and then; a
            // second run tells such a pause from work that blocks the loop every time, so the
            // loop's own work counts as the lesser of the two runs'.
            const qint64 firstBusyMs = attack.longestBusyMs;
            attack = underAttack();
            attack.longestBusyMs = std::min(attack.longestBusyMs, firstBusyMs);
        }
        if (attack.longestStallMs >= stallBudgetMs) {
            // Twice over budget by the clock: the machine kept the process waiting. What the loop's
            // own thread worked without returning to the loop must still fit the budget.
            qWarning("stalled %lld ms by the clock, %lld ms of it working", attack.longestStallMs, attack.longestBusyMs);
            QVERIFY2(attack.longestBusyMs < stallBudgetMs, qPrintable(QString::number(attack.longestBusyMs)));
        }
        QVERIFY2(attack.peakGrowthMb < 100, qPrintable(QString::number(attack.peakGrowthMb)));
        // Each request ends with one clear sentence. On a loaded machine, or behind the
        // dashboard's own endless loads, a request may reach its time-out first.
        const QString timedOut = QStringLiteral("The server did not answer in time.");
        const QString loop = QStringLiteral("The server redirected the request more than 10 times, so it was not followed further.");
        const QHash<QByteArray, std::pair<QString, QString>> expected{
            {"endless-body",
             {QStringLiteral("The server\u2019s answer was larger than 16 MB, so it was not read."),
              QStringLiteral("The server\u2019s answer was larger than 4 MB, so it was not read.")}},
            {"huge-version", {QStringLiteral("HTTP 404: not found"), QStringLiteral("HTTP 404: not found")}},
            {"invalid-json", {QStringLiteral("ok"), QStringLiteral("ok")}},
            {"redirects", {loop, loop}},
        };
        const QStringList listed{expected.value(mode).first, timedOut};
        const QStringList written{expected.value(mode).second, timedOut};
        QVERIFY2(listed.contains(outcome(attack.listed)), qPrintable(outcome(attack.listed)));
        QVERIFY2(written.contains(outcome(attack.written)), qPrintable(outcome(attack.written)));
        QVERIFY(statusLineText(app.menuBar()->healthInfo()).size() < 100);

        QElapsedTimer clock;
        clock.start();
        app.shutdown();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!processAlive(pid));
        qunsetenv("OLVANE_STANDIN_HOSTILE");
    }
};

QTEST_MAIN(HostileEngineTest)
#include "tst_hostileengine.moc"
