// Idle cost of the running application with its dashboard open, against a healthy engine: the
// whole start-up (tray with its health poll, engine supervisor with its status timer, the
// dashboard with its reachability monitor), the stand-in engine launched by the supervisor.
// Each scene runs in a process of its own, so nothing one leaves behind is counted in the other.
//
//   QT_QPA_PLATFORM=offscreen bench_dashboard_idle <stand-in engine executable> [seconds] [scene...]
//
// Scenes: first-run (a fresh home: the first-run screen, budget 0.2 % of one core), overview
// (onboarded: the shell on the overview, 0.3 %), hidden and minimised (the overview's window
// closed or minimised after the warm-up: no timer may fire but the tray's 5 s health poll, and
// the timer events of the run are counted by receiver).

#include "api/ApiClient.h"
#include "app/AppDelegate.h"
#include "app/DashboardWindow.h"
#include "app/MenuBarManager.h"
#include "app/dashboard/DashboardState.h"
#include "app/dashboard/DashboardView.h"
#include "engine/KeychainStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

constexpr int warmUpMs = 6000; // the engine's launch, the first polls and the first paint

double budgetPercent(const QString &scene)
{
    return scene == QLatin1String("first-run") ? 0.2 : 0.3;
}

// Counts the timer events the event loop delivers, by what receives them.
class TimerCounter : public QObject
{
public:
    bool counting = false;
    QMap<QString, int> byReceiver;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The benchmark's own timers are not the application's.
        if (counting && event->type() == QEvent::Timer && watched->objectName() != QLatin1String("bench"))
            ++byReceiver[describe(watched)];
        return false;
    }

    // The tray's health poll (its timer and the network reply behind each poll) is the one
    // allowed wake-up of a hidden window.
    static bool isHealthPoll(const QString &receiver)
    {
        return receiver.contains(QLatin1String("healthPoll")) || receiver.startsWith(QLatin1String("QNetwork"))
            || receiver.startsWith(QLatin1String("QHttp"));
    }

private:
    static QString describe(QObject *object)
    {
        QStringList chain;
        for (QObject *o = object; o && chain.size() < 3; o = o->parent()) {
            const QString name = o->objectName();
            chain.append(QString::fromLatin1(o->metaObject()->className()) + (name.isEmpty() ? QString() : u'(' + name + u')'));
        }
        return chain.join(QLatin1String(" < "));
    }
};

struct Sample {
    double processCpu = 0; // seconds, all threads
    double mainThreadCpu = 0;
    long wakeUps = 0; // voluntary context switches of the main thread
};

double seconds(const timespec &t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Sample sample()
{
    Sample s;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    s.processCpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    timespec thread{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    s.mainThreadCpu = seconds(thread);
    rusage threadUsage{};
    getrusage(RUSAGE_THREAD, &threadUsage);
    s.wakeUps = threadUsage.ru_nvcsw;
    return s;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One scene in this process; prints one line and returns whether it kept within the budget.
int runScene(const QString &engine, int measuredSeconds, const QString &scene)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // Preferences and credentials of this run stay out of the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("OLVANE_SECRET_BACKEND", "file");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const quint16 port = freePort();
    qputenv("OLVANE_STANDIN_PORT", QByteArray::number(port));

    int argc = 1;
    char name[] = "bench_dashboard_idle";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OlvaneBench"));
    QApplication::setApplicationName(QStringLiteral("dashboard-idle"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString engineUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    olvane::engine::KeychainStore::setPref(olvane::app::AppDelegate::apiUrlKey, engineUrl);
    if (scene != QLatin1String("first-run")) {
        QSettings().setValue(olvane::app::DashboardState::onboardedKey, true);
        QSettings().setValue(olvane::app::DashboardState::hasEverLaunchedKey, true);
    }

    olvane::app::StartupOptions options;
    options.homePath = home;
    options.engineBinaryPath = engine;
    options.engineHealthUrl = QUrl(engineUrl + QStringLiteral("/health"));
    options.trayHealthUrl = options.engineHealthUrl;
    olvane::app::AppDelegate delegate(options);
    delegate.start();
    delegate.dashboard()->resize(1180, 820);
    const bool offScreen = scene == QLatin1String("hidden") || scene == QLatin1String("minimised");
    // Counting sees every event the application handles, which costs a little itself: only the
    // scenes whose budget is in timer events are counted, and the others are measured bare.
    TimerCounter timers;
    if (offScreen)
        app.installEventFilter(&timers);

    Sample start;
    QElapsedTimer wall;
    int code = 0;
    const auto at = [&app](int ms, std::function<void()> action) {
        auto *timer = new QTimer(&app);
        timer->setObjectName(QStringLiteral("bench"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &app, std::move(action));
        timer->start(ms);
    };
    at(warmUpMs, [&] {
        if (scene == QLatin1String("hidden"))
            delegate.dashboard()->close();
        else if (scene == QLatin1String("minimised"))
            delegate.dashboard()->showMinimized();
    });
    // What closing or minimising set going ends before the count starts.
    const int countFrom = warmUpMs + (offScreen ? 500 : 0);
    at(countFrom, [&] {
        start = sample();
        wall.start();
        timers.counting = true;
    });
    at(countFrom + measuredSeconds * 1000, [&] {
        timers.counting = false;
        const Sample end = sample();
        const double span = wall.elapsed() / 1000.0;
        const double process = 100.0 * (end.processCpu - start.processCpu) / span;
        const double mainThread = 100.0 * (end.mainThreadCpu - start.mainThreadCpu) / span;
        auto *view = qobject_cast<olvane::app::DashboardView *>(delegate.dashboard()->rootView());
        const bool onFirstRunScreen = view && !view->showsShell();
        const bool healthy = delegate.menuBar()->healthInfo().state == olvane::app::HealthInfo::State::Running;
        const double budget = budgetPercent(scene);
        int pollTimers = 0;
        int cacheSweeps = 0;
        int otherTimers = 0;
        QStringList others;
        for (auto it = timers.byReceiver.cbegin(); it != timers.byReceiver.cend(); ++it) {
            if (TimerCounter::isHealthPoll(it.key())) {
                pollTimers += it.value();
            } else if (it.key() == QLatin1String("QPMCache")) {
                // Qt's pixmap cache sweeps once after the last paint, then stops its timer.
                cacheSweeps += it.value();
            } else {
                otherTimers += it.value();
                others.append(QStringLiteral("%1 × %2").arg(it.value()).arg(it.key()));
            }
        }
        const bool quietEnough = !offScreen || (otherTimers == 0 && cacheSweeps <= 1);
        std::printf("%-10s over %.0f s: %.3f %% of one core (main thread %.3f %%, %.1f wake-ups/s), resident %.1f MB; "
                    "timer events: %s; screen %s, engine %s — %s (budget %.1f %%%s)\n",
                    qPrintable(scene), span, process, mainThread, double(end.wakeUps - start.wakeUps) / span, residentMegabytes(),
                    offScreen ? qPrintable(QStringLiteral("%1 of the health poll, %2 of Qt's pixmap cache sweep, %3 others")
                                               .arg(pollTimers)
                                               .arg(cacheSweeps)
                                               .arg(otherTimers))
                              : "not counted",
                    onFirstRunScreen ? "first-run" : "shell", healthy ? "healthy" : "NOT HEALTHY",
                    process <= budget && quietEnough ? "within" : "OVER", budget, offScreen ? ", no timer but the health poll" : "");
        for (const QString &other : std::as_const(others))
            std::printf("           timer: %s\n", qPrintable(other));
        std::fflush(stdout);
        code = process <= budget && quietEnough && healthy ? 0 : 1;
        app.quit();
    });
    QApplication::exec();
    delegate.shutdown();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--scene")
        return runScene(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <stand-in engine> [seconds] [first-run|overview|hidden|minimised ...]\n", argv[0]);
        return 2;
    }
    const QString engine = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int measuredSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    QStringList scenes;
    for (int i = 3; i < argc; ++i)
        scenes << QString::fromLocal8Bit(argv[i]);
    if (scenes.isEmpty())
        scenes = {QStringLiteral("first-run"), QStringLiteral("overview"), QStringLiteral("hidden"), QStringLiteral("minimised")};

    int failures = 0;
    for (const QString &scene : scenes) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--scene"), engine, QString::number(measuredSeconds), scene});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
