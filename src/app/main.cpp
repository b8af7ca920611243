#include "app/AppDelegate.h"
#include "engine/BuildFlavour.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignalWatcher.h"

#include <QApplication>
#include <QClipboard>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

using olvane::app::AppDelegate;
using olvane::platform::InstanceRequest;
using olvane::platform::SingleInstance;

namespace {

// Becomes the running instance and starts up, or hands the request to the instance already running.
QCoro::Task<> launch(SingleInstance *instance, QString socketPath, std::unique_ptr<AppDelegate> *delegate, InstanceRequest request)
{
    if (!co_await instance->claim()) {
        const bool delivered = co_await SingleInstance::send(socketPath, request);
        // Queued: this may run before the event loop, where exit() would be lost.
        QMetaObject::invokeMethod(qApp, [delivered] { QCoreApplication::exit(delivered ? 0 : 1); }, Qt::QueuedConnection);
        co_return;
    }
    olvane::app::StartupOptions options;
    options.updateFeed = QStringLiteral(OLVANE_UPDATE_FEED);
    *delegate = std::make_unique<AppDelegate>(options);
    AppDelegate *app = delegate->get();
    QObject::connect(app, &AppDelegate::quitRequested, qApp, &QCoreApplication::quit);
    QObject::connect(instance, &SingleInstance::requestReceived, app, &AppDelegate::handleInstanceRequest);
    app->start();
    if (request.action == InstanceRequest::Action::CaptureText)
        app->handleInstanceRequest(request);
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any display is opened, so it works from a plain terminal.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Olvane %s\n", OLVANE_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Olvane"));
    QApplication::setOrganizationName(QStringLiteral("Olvane"));
    QApplication::setApplicationVersion(QStringLiteral(OLVANE_VERSION));
    QApplication::setDesktopFileName(olvane::engine::applicationId());
    QApplication::setQuitOnLastWindowClosed(false);

    InstanceRequest request;
    if (QApplication::arguments().contains(QStringLiteral("--capture-selection"))) {
        request.action = InstanceRequest::Action::CaptureText;
        request.text = QApplication::clipboard()->text(QClipboard::Selection);
    }

    const QString socketPath = SingleInstance::defaultSocketPath(olvane::engine::applicationId());
    SingleInstance instance(socketPath);
    std::unique_ptr<AppDelegate> delegate;
    olvane::platform::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &olvane::platform::UnixSignalWatcher::unixSignal, &app, &QApplication::quit);

    // Started before the event loop: a cold start finds no instance without waiting, so the window
    // is up by the loop's first turn.
    launch(&instance, socketPath, &delegate, request);
    const int code = QApplication::exec();
    if (delegate)
        delegate->shutdown();
    return code;
}
