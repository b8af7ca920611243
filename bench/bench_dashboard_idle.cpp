// Idle cost of the running application with its dashboard open, against a healthy engine: the
// whole start-up (tray with its health poll, engine supervisor with its status timer, the
// dashboard with its reachability monitor), the stand-in engine launched by the supervisor.
// Each scene runs in a process of its own, so nothing one leaves behind is counted in the other.
//
//   [QT_QPA_PLATFORM=offscreen|xcb] bench_dashboard_idle <stand-in engine executable> [seconds] [scene...]
//
// Scenes: first-run (a fresh home: the first-run screen, budget 0.2 % of one core), overview
// (onboarded: the shell on the overview, its status dot green, 0.6 %), overview-stopped (the same
// with no engine: the dot red, which blinks twice as fast, 1.2 %), hidden and minimised (the overview's window closed or
// minimised after the warm-up: no timer may fire but the tray's 5 s health poll, and the timer
// events of the run are counted by receiver).
//
// The overview scenes also take the status dot's share. They go round 5 s with the dot blinking,
// 5 s with it held still and 5 s with it still but an empty timer of the benchmark's own waking
// the application as often as the blink would (seconds of each); they count the dot's frames and
// give the frames a second, the CPU a frame (what the blinking adds, per frame added), how much of
// that a wake-up alone costs (what the empty timer adds, per tick) and the total while the dot
// blinks, which is what the budget applies to.
//
// The platform is QT_QPA_PLATFORM's. Without it every scene runs offscreen, and the overview
// scenes once more on X11: on DISPLAY's display, or else on an Xvfb the benchmark starts and
// stops; with neither, the X11 runs are skipped with a line that says so.

#include "api/ApiClient.h"
#include "app/AppDelegate.h"
#include "app/DashboardWindow.h"
#include "app/MenuBarManager.h"
#include "app/dashboard/DashboardState.h"
#include "app/dashboard/DashboardView.h"
#include "engine/KeychainStore.h"
#include "ui/Blink.h"
#include "ui/Swatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

constexpr int warmUpMs = 6000; // the engine's launch, the first polls and the first paint

constexpr int blinkWindowMs = 5000; // the overview scenes' round of a blinking dot, a still one and empty ticks

double budgetPercent(const QString &scene)
{
    if (scene == QLatin1String("first-run"))
        return 0.2;
    if (scene == QLatin1String("overview"))
        return 0.6;
    return scene == QLatin1String("overview-stopped") ? 1.2 : 0.3;
}

bool isOverview(const QString &scene)
{
    return scene.startsWith(QLatin1String("overview"));
}

// Counts the paint events of one widget (the overview's status dot).
class PaintCounter : public QObject
{
public:
    int paints = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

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

    const bool stopped = scene == QLatin1String("overview-stopped");
    olvane::app::StartupOptions options;
    options.homePath = home;
    // No engine to launch: nothing answers on the port and the overview shows the server stopped.
    options.engineBinaryPath = stopped ? root.filePath(QStringLiteral("no-engine")) : engine;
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

    // The overview's status dot, blinking, held still, and held still under empty ticks in turn.
    struct DotWindows {
        double cpu = 0; // process seconds
        double mainThreadCpu = 0;
        long wakeUps = 0;
        double span = 0;
        int frames = 0;
        double percent() const { return span > 0 ? 100.0 * cpu / span : 0; }
        double mainThreadPercent() const { return span > 0 ? 100.0 * mainThreadCpu / span : 0; }
        double perSecond(double count) const { return span > 0 ? count / span : 0; }
    };
    DotWindows blinking;
    DotWindows still;
    DotWindows ticking;
    int ticks = 0;
    QTimer emptyTicks;
    emptyTicks.setObjectName(QStringLiteral("bench"));
    QObject::connect(&emptyTicks, &QTimer::timeout, &app, [&ticks] { ++ticks; });
    PaintCounter dotPaints;
    QPointer<olvane::ui::Swatch> dot;
    std::optional<double> dotPeriod;
    QString dotState;
    const int windows = isOverview(scene) ? 3 * std::max(1, (measuredSeconds * 1000 + blinkWindowMs - 1) / blinkWindowMs) : 0;
    const int measuredMs = isOverview(scene) ? windows * blinkWindowMs : measuredSeconds * 1000;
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
    if (isOverview(scene)) {
        at(countFrom - 100, [&] {
            QWidget *banner = delegate.dashboard()->findChild<QWidget *>(QStringLiteral("serverBanner"));
            dot = banner ? banner->findChild<olvane::ui::Swatch *>() : nullptr;
            if (!dot)
                return;
            dotPeriod = dot->blinkPeriod();
            for (const QLabel *label : banner->findChildren<QLabel *>()) {
                if (label->text().startsWith(QLatin1String("Server")))
                    dotState = label->text();
            }
            dot->installEventFilter(&dotPaints);
        });
        // Windows go round blinking, still, still with empty ticks; each ends with the sample of its CPU.
        auto windowStart = std::make_shared<Sample>();
        auto windowWall = std::make_shared<QElapsedTimer>();
        for (int i = 0; i <= windows; ++i) {
            at(countFrom + i * blinkWindowMs, [&, i, windowStart, windowWall] {
                emptyTicks.stop();
                const Sample now = sample();
                if (i > 0 && windowWall->isValid()) {
                    DotWindows &ended = (i - 1) % 3 == 0 ? blinking : (i - 1) % 3 == 1 ? still : ticking;
                    ended.cpu += now.processCpu - windowStart->processCpu;
                    ended.mainThreadCpu += now.mainThreadCpu - windowStart->mainThreadCpu;
                    ended.wakeUps += now.wakeUps - windowStart->wakeUps;
                    ended.span += windowWall->elapsed() / 1000.0;
                    ended.frames += dotPaints.paints;
                }
                dotPaints.paints = 0;
                if (dot && dotPeriod && i < windows) {
                    dot->setBlinking(i % 3 == 0 ? dotPeriod : std::nullopt);
                    if (i % 3 == 2)
                        emptyTicks.start(int(std::lround(*dotPeriod * 1000 / olvane::ui::Blink::framesPerSwing())));
                }
                *windowStart = sample();
                windowWall->start();
            });
        }
    }
    at(countFrom + measuredMs, [&] {
        timers.counting = false;
        const Sample end = sample();
        const double span = wall.elapsed() / 1000.0;
        // The overview's budget applies to it with its dot blinking; the still windows only tell
        // what the blinking costs.
        const bool overview = isOverview(scene);
        const double process = overview ? blinking.percent() : 100.0 * (end.processCpu - start.processCpu) / span;
        const double mainThread = overview ? blinking.mainThreadPercent() : 100.0 * (end.mainThreadCpu - start.mainThreadCpu) / span;
        const double wakeUps = overview ? blinking.perSecond(double(blinking.wakeUps)) : double(end.wakeUps - start.wakeUps) / span;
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
        // The stopped scene has no engine to be healthy; it has to show the server stopped instead.
        const bool engineAsMeant = stopped ? dotState == QLatin1String("Server stopped") : healthy;
        const char *engineState = healthy ? "healthy" : stopped ? "absent" : "NOT HEALTHY";
        std::printf("%-16s %-9s over %.0f s: %.3f %% of one core (main thread %.3f %%, %.1f wake-ups/s), resident %.1f MB; "
                    "timer events: %s; screen %s, engine %s — %s (budget %.1f %%%s)\n",
                    qPrintable(scene), qPrintable(QGuiApplication::platformName()), overview ? blinking.span : span, process, mainThread,
                    wakeUps, residentMegabytes(),
                    offScreen ? qPrintable(QStringLiteral("%1 of the health poll, %2 of Qt's pixmap cache sweep, %3 others")
                                               .arg(pollTimers)
                                               .arg(cacheSweeps)
                                               .arg(otherTimers))
                              : "not counted",
                    onFirstRunScreen ? "first-run" : "shell", engineState,
                    process <= budget && quietEnough && engineAsMeant ? "within" : "OVER", budget,
                    offScreen ? ", no timer but the health poll" : "");
        if (overview) {
            // What the blinking adds, shared among the frames it adds; what empty ticks add, per tick.
            const double extraFrames = blinking.perSecond(blinking.frames) - still.perSecond(still.frames);
            const double perFrameMs = extraFrames > 0 ? 10.0 * (blinking.percent() - still.percent()) / extraFrames : 0;
            const double tickRate = ticking.perSecond(ticks);
            const double perTickMs = tickRate > 0 ? 10.0 * (ticking.percent() - still.percent()) / tickRate : 0;
            std::printf("                 status dot %s, %s: %.1f frames/s, %.3f ms of CPU a frame, of which a wake-up alone "
                        "%.3f ms (%.3f %% blinking, %.3f %% held still, %.3f %% still with %.1f empty ticks/s, %.0f s of each)\n",
                        dotState.isEmpty() ? "NOT FOUND" : qPrintable(dotState),
                        dotPeriod ? qPrintable(QStringLiteral("%1 s a swing").arg(*dotPeriod)) : "NOT BLINKING",
                        blinking.perSecond(blinking.frames), perFrameMs, perTickMs, blinking.percent(), still.percent(), ticking.percent(),
                        tickRate, still.span);
        }
        for (const QString &other : std::as_const(others))
            std::printf("           timer: %s\n", qPrintable(other));
        std::fflush(stdout);
        code = process <= budget && quietEnough && engineAsMeant && (!overview || dotPeriod) ? 0 : 1;
        app.quit();
    });
    QApplication::exec();
    delegate.shutdown();
    return code;
}

// An X11 display for the overview's X11 runs: DISPLAY's, or an Xvfb of our own while it lives.
class X11Display
{
public:
    X11Display()
    {
        m_name = qEnvironmentVariable("DISPLAY");
        if (!m_name.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // Xvfb writes the display it took to the descriptor of -displayfd once it accepts clients.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        m_name = u':' + QString::fromLatin1(number.trimmed());
    }
    ~X11Display()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
    QString name() const { return m_name; }

private:
    QString m_name;
    QProcess m_xvfb;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--scene")
        return runScene(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <stand-in engine> [seconds] [first-run|overview|overview-stopped|hidden|minimised ...]\n", argv[0]);
        return 2;
    }
    const QString engine = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int measuredSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    QStringList scenes;
    for (int i = 3; i < argc; ++i)
        scenes << QString::fromLocal8Bit(argv[i]);
    if (scenes.isEmpty())
        scenes = {QStringLiteral("first-run"), QStringLiteral("overview"), QStringLiteral("overview-stopped"), QStringLiteral("hidden"),
                  QStringLiteral("minimised")};

    struct Run {
        QString scene;
        QString platform;
    };
    QList<Run> runs;
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const QString &scene : std::as_const(scenes))
        runs.append({scene, chosen.isEmpty() ? QStringLiteral("offscreen") : chosen});
    std::unique_ptr<X11Display> display;
    if (chosen.isEmpty()) {
        for (const QString &scene : std::as_const(scenes)) {
            if (!isOverview(scene))
                continue;
            if (!display)
                display = std::make_unique<X11Display>();
            if (display->name().isEmpty())
                std::printf("%-16s xcb       skipped: no DISPLAY and no Xvfb to start\n", qPrintable(scene));
            else
                runs.append({scene, QStringLiteral("xcb")});
        }
    }

    int failures = 0;
    for (const Run &run : std::as_const(runs)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), run.platform);
        if (run.platform == QLatin1String("xcb") && display && !display->name().isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display->name());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--scene"), engine, QString::number(measuredSeconds), run.scene});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
