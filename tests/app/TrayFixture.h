#pragma once

#include "api/ApiClient.h"
#include "app/DashboardWindow.h"
#include "app/MenuBarManager.h"
#include "app/UpdateChecker.h"
#include "engine/EngineHome.h"
#include "engine/ServerManager.h"
#include "pages/environment/ActionContext.h"
#include "support/HttpPeer.h"

#include <QTemporaryDir>

#include <memory>

// What the tray menu is built on in tests: an HTTP peer as the engine (its /health answers the
// poll), a client pointed at it, the application's action context, a supervisor whose engine
// executable does not exist, the dashboard window and an update checker without a feed.
struct TrayFixture {
    QTemporaryDir home;
    olvane::test::HttpPeer engine;
    olvane::api::ApiClient api;
    olvane::pages::ActionContext actions{&api};
    olvane::engine::ServerManager server{olvane::engine::EngineHome(home.path())};
    olvane::app::DashboardWindow dashboard;
    olvane::app::UpdateChecker updater;

    TrayFixture()
    {
        engine.route("GET", "/health", olvane::test::HttpResponse::json(R"({"version":"1.4.2","uptime_seconds":3725})"));
        api.setBaseUrl(engine.baseUrl().toString());
        server.setServerBinaryPath(home.filePath(QStringLiteral("absent-engine")));
    }

    std::unique_ptr<olvane::app::MenuBarManager> makeManager(bool registerHotKey)
    {
        olvane::app::MenuBarManager::Dependencies dependencies;
        dependencies.serverManager = &server;
        dependencies.api = &api;
        dependencies.dashboard = &dashboard;
        dependencies.updater = &updater;
        dependencies.actions = &actions;
        dependencies.healthUrl = engine.url(QStringLiteral("/health"));
        dependencies.registerHotKey = registerHotKey;
        return std::make_unique<olvane::app::MenuBarManager>(dependencies);
    }
};
