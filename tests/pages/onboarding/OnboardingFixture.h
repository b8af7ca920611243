#pragma once

#include "connectors/ConnectorTestEnvironment.h"
#include "pages/ManualClock.h"
#include "pages/PageFakes.h"

#include "api/ApiClient.h"
#include "connectors/McpLocalInstaller.h"
#include "engine/KeychainStore.h"
#include "pages/onboarding/OnboardingState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace olvane::pagetest {

inline const QByteArray healthBody
    = R"({"status":"ok","version":"0.9.0","uptime_secs":12,"storage":{"memories_count":3,"entities_count":2,"events_count":1}})";

inline std::optional<QString> storedPref(const QString &key)
{
    return engine::KeychainStore::getPref(key);
}

// Preferences and secrets in a temporary home for the whole test executable.
inline void useTemporaryPreferences()
{
    static QTemporaryDir root;
    static const bool prepared = [] {
        test::useTemporaryUserFolders(root.path());
        engine::KeychainStore::resetForTesting();
        return true;
    }();
    Q_UNUSED(prepared);
}

inline void forgetConnection()
{
    engine::KeychainStore::setPref(api::ApiClient::adminTokenPreferenceKey, QString());
    engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, QString());
}

// The wizard's world: the engine's HTTP peer, a home with AI clients in it and a hand-driven clock.
struct WizardRig {
    WizardRig()
    {
        t.writeFile(connectors::McpLocalInstaller(t.env).mcpBinaryPath(), "#!/bin/sh\n", true);
        rememberPeerUrl();
    }
    ~WizardRig()
    {
        // Installations still running touch the temporary home.
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

    // Claude Desktop, ChatGPT (Codex) and Cursor are installed; Cursor was wired before the wizard.
    void installThreeClients()
    {
        t.writeFile(QDir(t.env.path).filePath(QStringLiteral("claude-desktop")), "#!/bin/sh\n", true);
        QDir().mkpath(t.homePath(QStringLiteral(".codex")));
        QDir().mkpath(t.homePath(QStringLiteral(".cursor")));
        const auto error = connectors::McpLocalInstaller(t.env).install(QStringLiteral("cursor"), configPath());
        Q_ASSERT(!error);
    }
    QString configPath() const { return t.homePath(QStringLiteral(".olvane/config.toml")); }
    void removeMcpBinary() { QFile::remove(connectors::McpLocalInstaller(t.env).mcpBinaryPath()); }

    void serveHealth(const test::HttpResponse &response) { rig.peer->route("GET", "/health", response); }
    qsizetype healthRequests() const { return rig.peer->requests("GET", "/health").size(); }

    pages::OnboardingSetup setup() { return {t.env, clock.scheduler()}; }
    // Where the wizard looks for the engine when it comes on screen.
    void rememberUrl(const QString &url)
    {
        engine::KeychainStore::setPref(api::ApiClient::baseUrlPreferenceKey, url);
    }
    void rememberPeerUrl() { rememberUrl(rig.peer->baseUrl().toString()); }

    // A wizard that takes the peer's URL from the preferences, which are then emptied again so
    // that what the wizard stores shows.
    std::unique_ptr<pages::OnboardingState> makeState(std::optional<QString> url = std::nullopt)
    {
        rememberUrl(url.value_or(rig.peer->baseUrl().toString()));
        auto state = std::make_unique<pages::OnboardingState>(rig.env(), [this] { ++finishes; }, setup());
        rememberUrl(QString());
        return state;
    }

    test::ConnectorTestEnvironment t;
    PageRig rig;
    ManualClock clock;
    int finishes = 0;
};

} // namespace olvane::pagetest
