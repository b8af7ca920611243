// Idle cost of the open dashboard: resident memory and CPU time over a minute with the overview
// shown against the stand-in engine.
//
//   QT_QPA_PLATFORM=offscreen bench_dashboard_idle <stand-in engine executable> [seconds]

#include "api/ApiClient.h"
#include "app/dashboard/DashboardView.h"
#include "ui/UiResources.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

} // namespace

int main(int argc, char **argv)
{
    // Preferences of this run stay out of the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OlvaneBench"));
    QApplication::setApplicationName(QStringLiteral("dashboard-idle"));
    olvane::ui::initResources();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <stand-in engine> [seconds]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 60;

    const quint16 port = freePort();
    QProcess engine;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OLVANE_STANDIN_PORT"), QString::number(port));
    engine.setProcessEnvironment(environment);
    engine.start(QString::fromLocal8Bit(argv[1]), {});

    olvane::api::ApiClient::shared()->setBaseUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port));
    QSettings().setValue(olvane::app::DashboardState::onboardedKey, true);
    QSettings().setValue(olvane::app::DashboardState::hasEverLaunchedKey, true);

    std::unique_ptr<olvane::app::DashboardView> window(olvane::app::DashboardView::createForApplication(olvane::api::ApiClient::shared()));
    window->resize(1180, 820);
    window->show();

    double cpuStart = 0;
    QTimer::singleShot(5000, &app, [&] { cpuStart = cpuSeconds(); });
    QTimer::singleShot(5000 + seconds * 1000, &app, [&] {
        const double cpu = cpuSeconds() - cpuStart;
        std::printf("dashboard idle over %d s: resident %.1f MB, CPU %.3f s (%.3f %% of one core), engine %s\n", seconds,
                    residentMegabytes(), cpu, 100.0 * cpu / seconds, window->state()->footerStatus().label == QLatin1String("Active") ? "reachable" : "unreachable");
        app.quit();
    });
    const int code = app.exec();
    window.reset();
    engine.terminate();
    engine.waitForFinished(3000);
    return code;
}
