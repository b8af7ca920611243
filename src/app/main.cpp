#include "app/TrayIcon.h"
#include "engine/BuildFlavour.h"
#include "engine/EngineHome.h"
#include "platform/UnixSignalWatcher.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Olvane"));
    QApplication::setOrganizationName(QStringLiteral("Olvane"));
    QApplication::setDesktopFileName(olvane::engine::applicationId());
    QApplication::setQuitOnLastWindowClosed(false);

    olvane::engine::EngineHome home;
    home.prepareFirstRun();

    olvane::app::TrayIcon tray;
    QObject::connect(&tray, &olvane::app::TrayIcon::quitRequested, &app, &QApplication::quit);
    tray.show();

    olvane::platform::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &olvane::platform::UnixSignalWatcher::unixSignal, &app, &QApplication::quit);

    return app.exec();
}
