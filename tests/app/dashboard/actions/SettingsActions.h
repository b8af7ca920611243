/*
 * Builds the settings page's action cases, most of them through two helpers: tableSave for writes
 * that end at once and are checked through the page's state, and signIn, which swaps the browser
 * step for a coroutine held until the test releases it. Every case prepares with freshSettings,
 * which deletes the configuration file, blanks the stored tokens and model and marks onboarding
 * done. Cases that call the engine share state with their route handlers through shared pointers
 * reset when the routes are installed; the project folder cases reuse one route set, one of them
 * adding its own PUT. Restart checks compare the engine's recorded requests with a single restart.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "engine/KeychainStore.h"
#include "engine/PreferenceFlags.h"
#include "engine/SyncCredentials.h"
#include "engine/config/ConfigPatcher.h"
#include "engine/config/EmbedderConfigPatcher.h"
#include "pages/settings/AssistantLlmSettings.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/EmbedderSetup.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/GatewaySettings.h"
#include "pages/settings/ProjectFilesSettings.h"
#include "pages/settings/SettingsSections.h"
#include "pages/settings/SettingsState.h"
#include "pages/settings/WebAccessSettings.h"
#include "ui/Buttons.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The settings page's actions: each section's save, the cloud sign-in and sign-out, a sync pass,
// the project folders and their files, the wipe and the onboarding replay. Those that write the
// engine's configuration file or the preferences end at once; the page opened again shows what
// they wrote.
namespace olvane::actiontest {

namespace settingsrows {

using namespace Qt::Literals::StringLiterals;

// Finds the page's SettingsState by type among its children; every section accessor in the cases
// below goes through it.
inline pages::SettingsState *state(QWidget *page)
{
    return page->findChild<pages::SettingsState *>();
}

// Each row starts from no configuration file and no stored connection, sign-in or onboarding flag,
// so what the page shows afterwards is what its action wrote.
inline void freshSettings()
{
    // The file is removed outright, so a case that writes nothing leaves no file, which the failed
    // sign-in check relies on.
    QFile::remove(engine::ConfigPatcher::configPath());
    // The admin token, the three sync credential keys and the assistant model key are each written
    // as an empty string, so no value stored by an earlier case survives into this one.
    for (const QString &key : {api::ApiClient::adminTokenPreferenceKey, engine::SyncCredentials::accessTokenKey,
                               engine::SyncCredentials::refreshTokenKey, engine::SyncCredentials::expiryKey, u"olvane.llmModel"_s})
        engine::KeychainStore::setPref(key, QString());
    // Onboarding is marked done, so the "show onboarding again" case can see its button clear the
    // flag.
    engine::writeFlag(pages::AboutSection::onboardedKey, true);
}

// A change of a configuration table or a stored preference, written at once on the main thread:
// the page's state makes it; the page opened again reads it.
inline ActionCase tableSave(const QString &name, std::function<void(pages::SettingsState &)> start,
                            std::function<bool(pages::SettingsState &, pagetest::PageRig &)> shown)
{
    // No routes and no requests, with endsAtOnce set: the checks read the result through the
    // page's state and the rig once start has returned.
    return ActionCase{
        .name = u"Settings: "_s + name,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = {},
        .start = [start](QWidget *page, pagetest::PageRig &) { start(*state(page)); },
        .requests = {},
        .shown = [shown](QWidget *page, pagetest::PageRig &rig) { return shown(*state(page), rig); },
        .pickAnotherRow = {},
        .endsAtOnce = true,
    };
}

// True only when the engine has been asked exactly one thing, a restart.
inline bool restarted(pagetest::PageRig &rig)
{
    return rig.engine->asked == QStringList{u"restart"_s};
}

// What the browser part of a sign-in hands back (or throws), once the test lets it answer.
inline QCoro::Task<engine::CloudTokens> browserAnswers(std::function<engine::CloudTokens()> browser)
{
    // Suspends until the test releases ActionAnswers, then runs browser; if browser throws, the
    // exception ends the task and reaches whatever awaits it.
    co_await ActionAnswers::shared().answered();
    co_return browser();
}

// A cloud sign-in started on the page; a page opened while it runs shows it connecting.
inline ActionCase signIn(const QString &name, std::function<engine::CloudTokens()> browser, PageCheck shown, const QString &notice)
{
    // No routes or requests, since the sign-in never calls the fake engine; running reports the
    // sync section's connecting flag while the browser task is held.
    return ActionCase{
        .name = u"Settings: "_s + name,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = {},
        .start =
            [browser](QWidget *page, pagetest::PageRig &) {
                // setSignIn must come before connectAccount, so the sign-in that starts awaits
                // browserAnswers rather than the section's own browser step.
                pages::CloudSyncSettings *sync = state(page)->cloudSync();
                sync->setSignIn([browser] { return browserAnswers(browser); });
                sync->connectAccount();
            },
        .requests = {},
        .shown = std::move(shown),
        .notice = notice,
        .running = [](QWidget *page, pagetest::PageRig &) { return state(page)->cloudSync()->isConnecting(); },
    };
}

} // namespace settingsrows

inline QList<ActionCase> settingsActions()
{
    using namespace Qt::Literals::StringLiterals;
    using namespace settingsrows;
    using pages::SettingsState;
    using test::HttpResponse;

    QList<ActionCase> cases;

    // Three things must hold: the input keeps tok-2, the admin token preference is tok-2, and the
    // stored base URL equals the one the rig's API client uses.
    cases.append(tableSave(
        u"connection save"_s,
        [](SettingsState &s) {
            s.connection()->setTokenInput(u"tok-2"_s);
            s.connection()->save();
        },
        [](SettingsState &s, pagetest::PageRig &rig) {
            return s.connection()->tokenInput() == u"tok-2"_s
                && engine::KeychainStore::getPref(api::ApiClient::adminTokenPreferenceKey) == u"tok-2"_s
                && engine::KeychainStore::getPref(api::ApiClient::baseUrlPreferenceKey) == rig.api->baseUrl();
        }));
    cases.append(tableSave(
        u"connection clear"_s,
        [](SettingsState &s) {
            // tok-3 is saved first so clear has a stored token to remove; afterwards the input,
            // the client's admin token and the stored preference must all be empty.
            s.connection()->setTokenInput(u"tok-3"_s);
            s.connection()->save();
            s.connection()->clear();
        },
        [](SettingsState &s, pagetest::PageRig &rig) {
            return s.connection()->tokenInput().isEmpty() && rig.api->adminToken().isEmpty()
                && !engine::KeychainStore::getPref(api::ApiClient::adminTokenPreferenceKey);
        }));
    cases.append(tableSave(
        u"assistant LLM save"_s,
        [](SettingsState &s) {
            s.assistant()->client()->setLlmModel(u"model-x"_s);
            s.assistant()->save();
        },
        [](SettingsState &, pagetest::PageRig &) { return engine::KeychainStore::getPref(u"olvane.llmModel"_s) == u"model-x"_s; }));
    // Enabling and setting the issuer is not enough: save must also ask the engine for a restart.
    cases.append(tableSave(
        u"web access save"_s,
        [](SettingsState &s) {
            s.webAccess()->setEnabled(true);
            s.webAccess()->setIssuer(u"https://tunnel.example"_s);
            s.webAccess()->save();
        },
        [](SettingsState &s, pagetest::PageRig &rig) {
            return s.webAccess()->enabled() && s.webAccess()->issuer() == u"https://tunnel.example"_s && restarted(rig);
        }));
    cases.append(tableSave(
        u"cloud sync save"_s,
        [](SettingsState &s) {
            // edit hands the form to the lambda so several fields change before a single save; the
            // interval stays as the text "30".
            s.cloudSync()->edit([](pages::CloudSyncForm &form) {
                form.enabled = true;
                form.intervalMins = u"30"_s;
            });
            s.cloudSync()->save();
        },
        [](SettingsState &s, pagetest::PageRig &rig) {
            return s.cloudSync()->form().enabled && s.cloudSync()->form().intervalMins == u"30"_s && restarted(rig);
        }));
    cases.append(tableSave(
        u"cloud sync sign-out"_s,
        [](SettingsState &s) {
            // A sign-in valid for an hour is stored and hydrate loads it into the form, so the
            // sign-out has a connected account to end.
            engine::SyncCredentials::storeSignIn({u"at"_s, u"rt"_s, QDateTime::currentDateTimeUtc().addSecs(3600)});
            s.cloudSync()->hydrate();
            s.cloudSync()->disconnectAccount();
        },
        [](SettingsState &s, pagetest::PageRig &rig) {
            // After sign-out the form is not connected, no access token is stored and the engine
            // was asked to restart.
            return !s.cloudSync()->form().connected && !engine::KeychainStore::getPref(engine::SyncCredentials::accessTokenKey)
                && restarted(rig);
        }));
    cases.append(tableSave(
        u"LAN access save"_s,
        [](SettingsState &s) {
            s.lanAccess()->setOn(true);
            s.lanAccess()->save();
        },
        [](SettingsState &s, pagetest::PageRig &rig) { return s.lanAccess()->isOn() && restarted(rig); }));
    cases.append(tableSave(
        u"MCP tools save"_s,
        [](SettingsState &s) {
            s.mcpTools()->setOn(true);
            s.mcpTools()->save();
        },
        [](SettingsState &s, pagetest::PageRig &rig) { return s.mcpTools()->isOn() && restarted(rig); }));
    cases.append(tableSave(
        u"gateway save"_s,
        [](SettingsState &s) {
            s.gateway()->edit([](pages::GatewayForm &form) { form.backendUrl = u"https://llm.example/v1"_s; });
            s.gateway()->save();
        },
        [](SettingsState &s, pagetest::PageRig &) { return s.gateway()->form().backendUrl == u"https://llm.example/v1"_s; }));
    cases.append(tableSave(
        u"embedder save"_s,
        [](SettingsState &s) {
            // Backend and model are set on the API client the section holds; the check reads the
            // configuration file for backend "ollama" and model "mxbai", and needs the rig's
            // client to report the same model.
            api::ApiClient *client = s.embedder()->client();
            client->setEmbedderBackend(api::EmbedderBackend::Ollama);
            client->setEmbedderModel(u"mxbai"_s);
            s.embedder()->save();
        },
        [](SettingsState &, pagetest::PageRig &rig) {
            const engine::EmbedderSettings file = engine::EmbedderConfigPatcher::readCurrent();
            return file.backend == u"ollama"_s && file.ollamaModel == u"mxbai"_s && rig.api->embedderModel() == u"mxbai"_s;
        }));

    // The sign-in waits for the browser; told in the tray when the page is gone.
    cases.append(signIn(
        u"cloud sync sign-in"_s,
        [] {
            // Tokens valid for an hour from now.
            return engine::CloudTokens{u"at-1"_s, u"rt-1"_s, QDateTime::currentDateTimeUtc().addSecs(3600)};
        },
        [](QWidget *page, pagetest::PageRig &rig) {
            // Connected, sync switched on, the access token stored as at-1 and exactly one restart
            // requested.
            return state(page)->cloudSync()->form().connected && state(page)->cloudSync()->form().enabled
                && engine::KeychainStore::getPref(engine::SyncCredentials::accessTokenKey) == u"at-1"_s && restarted(rig);
        },
        u"Signed in to the Olvane cloud — sync is on."_s));

    // The browser sign-in fails: nothing is stored or switched on, and why is told where the user is.
    const QString signInFailed = u"Sign-in failed: access_denied"_s;
    // The browser throws authorizationFailed with access_denied. The message may show on the page
    // or in the tray; either way no token is stored, no configuration file exists (freshSettings
    // removed it) and the engine was asked nothing.
    ActionCase failedSignIn = signIn(
        u"cloud sync sign-in fails"_s, []() -> engine::CloudTokens { throw engine::OAuthError::authorizationFailed(u"access_denied"_s); },
        [signInFailed](QWidget *page, pagetest::PageRig &rig) {
            const pages::CloudSyncSettings *sync = state(page)->cloudSync();
            const bool told = sync->connectError() == signInFailed || toldInTray(rig, signInFailed);
            return told && !sync->form().connected && !sync->isConnecting()
                && !engine::KeychainStore::getPref(engine::SyncCredentials::accessTokenKey)
                && !QFile::exists(engine::ConfigPatcher::configPath()) && rig.engine->asked.isEmpty();
        },
        signInFailed);
    // Set after signIn builds the case, since the helper leaves endsInFailure at its default.
    failedSignIn.endsInFailure = true;
    cases.append(failedSignIn);

    // The pass runs on the engine; the page reads both legs again afterwards.
    auto passes = std::make_shared<int>(0);
    // Each POST counts one pass, and the status GET reports pushed_total as nine per pass, so a
    // read after one pass gives 9 while a read before it gives 0.
    cases.append({
        .name = u"Settings: sync now"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes =
            [passes](test::HttpPeer &peer) {
                *passes = 0;
                peer.route("POST", "/v1/sync/now", [passes](const test::HttpRequest &) {
                    ++*passes;
                    return HttpResponse::json("{}").after(actionLatency());
                });
                peer.route("GET", "/v1/sync/status", [passes](const test::HttpRequest &) {
                    return HttpResponse::json(
                        QJsonDocument(QJsonObject{{u"state"_s, QJsonObject{{u"last_status"_s, u"ok"_s}, {u"pushed_total"_s, 9 * *passes}}}})
                            .toJson(QJsonDocument::Compact));
                });
            },
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->cloudSync()->syncNow(); },
        .requests = {{"POST", "/v1/sync/now"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const auto &status = state(page)->syncStatus();
                // syncStatus and its nested state are both optional and must be present before
                // pushedTotal is compared; the running flag must also be clear.
                return status && status->state && status->state->pushedTotal == 9 && !state(page)->cloudSync()->isRunning();
            },
        .running = [](QWidget *page, pagetest::PageRig &) { return state(page)->cloudSync()->isRunning(); },
        .failed = [](QWidget *page, pagetest::PageRig &) { return tellsRefusal(state(page)->cloudSync()->error()); },
        .refusalNotice = u"Could not run a sync pass: "_s + engineRefusalWording(),
    });

    // The engine keeps the project folders the last PUT stored and answers them to the next read.
    auto folders = std::make_shared<QByteArray>();
    // Each install seeds the list with one target folder. The PUT echoes its body and stores it
    // only through a whenAnswered callback rather than at once. The materialize POST reports 2
    // written, 1 unchanged and 0 refused.
    const auto projectRoutes = [folders](test::HttpPeer &peer) {
        *folders = R"({"enabled":true,"targets":[{"dir":"/home/ana/site","files":["AGENTS.md"]}]})";
        peer.route("GET", "/v1/settings/materializer", [folders](const test::HttpRequest &) { return HttpResponse::json(*folders); });
        peer.route("PUT", "/v1/settings/materializer", [folders](const test::HttpRequest &request) {
            // The body is captured by value, so the callback keeps its own copy after the request
            // is gone.
            whenAnswered([folders, body = request.body] { *folders = body; });
            return HttpResponse::json(request.body).after(actionLatency());
        });
        peer.route("POST", "/v1/materialize", later(HttpResponse::json(R"({"written":2,"unchanged":1,"refused":0})")));
    };
    // Lists the target folders in order, and answers an empty list while the materializer settings
    // have not loaded.
    const auto folderList = [](QWidget *page) {
        QStringList dirs;
        if (const auto &settings = state(page)->materializer()) {
            for (const model::MaterializerTarget &target : settings->targets)
                dirs.append(target.dir);
        }
        return dirs;
    };
    const auto projectFilesBusy = [](QWidget *page, pagetest::PageRig &) { return state(page)->projectFiles()->isBusy(); };
    // A refusal must put an error on the project files section and leave just the one seeded
    // folder.
    const auto foldersKept = [folderList](QWidget *page, pagetest::PageRig &) {
        return tellsRefusal(state(page)->projectFiles()->error()) && folderList(page) == QStringList{u"/home/ana/site"_s};
    };
    const QString foldersNotChanged = u"Could not change the project folders: "_s + engineRefusalWording();
    cases.append({
        .name = u"Settings: add project folder"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = projectRoutes,
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->projectFiles()->addTarget(u"/home/ana/api"_s); },
        .requests = {{"PUT", "/v1/settings/materializer"}},
        .shown =
            [folderList](QWidget *page, pagetest::PageRig &) {
                // The new folder follows the seeded one, in that order.
                return folderList(page) == QStringList{u"/home/ana/site"_s, u"/home/ana/api"_s};
            },
        .running = projectFilesBusy,
        .failed = foldersKept,
        .refusalNotice = foldersNotChanged,
    });
    // Removing the only seeded folder leaves an empty list; materializer must also be loaded, so a
    // page that never read the folders does not pass.
    cases.append({
        .name = u"Settings: remove project folder"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = projectRoutes,
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->projectFiles()->removeTarget(u"/home/ana/site"_s); },
        .requests = {{"PUT", "/v1/settings/materializer"}},
        .shown = [folderList](QWidget *page, pagetest::PageRig &) { return state(page)->materializer() && folderList(page).isEmpty(); },
        .running = projectFilesBusy,
        .failed = foldersKept,
        .refusalNotice = foldersNotChanged,
    });
    // The engine stores the folders but refuses one inside its watched memory folder: saved, yet the
    // folder the user added is not written to, which is told as a failure.
    const QString watched = u"/home/ana/memory/inbox"_s;
    const QString watchedRefused = u"The engine refused project folders inside the watched memory folder, which would "
                                   u"re-ingest our own writes: "_s
        + watched;
    // Installs the shared routes, then a second PUT for the same path. Its reply is the stored
    // folders unchanged, plus rejected_targets naming the watched folder, and it never updates the
    // stored list.
    cases.append({
        .name = u"Settings: add a project folder the engine refuses"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes =
            [projectRoutes, folders, watched](test::HttpPeer &peer) {
                projectRoutes(peer);
                // The folders stay as they were, the new one named as refused.
                peer.route("PUT", "/v1/settings/materializer", [folders, watched](const test::HttpRequest &) {
                    // Built from the stored bytes at request time, so the answer lists only the
                    // seeded folder.
                    QJsonObject answer = QJsonDocument::fromJson(*folders).object();
                    answer.insert(u"rejected_targets"_s, QJsonArray{watched});
                    return HttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)).after(actionLatency());
                });
            },
        .start = [watched](QWidget *page, pagetest::PageRig &) { state(page)->projectFiles()->addTarget(watched); },
        .requests = {{"PUT", "/v1/settings/materializer"}},
        // The folders the engine kept; the refusal on the page it was started from, else in the tray.
        .shown =
            [folderList, watched, watchedRefused](QWidget *page, pagetest::PageRig &rig) {
                // The page wording differs from the tray wording, and either one passes.
                const QString line = u"Refused (inside the watched memory folder, which would re-ingest our own writes): "_s + watched;
                const bool told = state(page)->projectFiles()->error() == line || toldInTray(rig, watchedRefused);
                return told && folderList(page) == QStringList{u"/home/ana/site"_s} && !state(page)->projectFiles()->isBusy();
            },
        .notice = watchedRefused,
        .endsInFailure = true,
        .running = projectFilesBusy,
        .failed = foldersKept,
        .refusalNotice = foldersNotChanged,
    });

    // Writing the project files now; told in the tray when the page is gone.
    cases.append({
        .name = u"Settings: refresh project files now"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = projectRoutes,
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->projectFiles()->run(false); },
        .requests = {{"POST", "/v1/materialize"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &rig) {
                // The page note and the tray notice carry the same counts from the POST reply; the
                // tray's adds a "Project files: " prefix.
                return state(page)->projectFiles()->note() == u"Wrote 2, unchanged 1, refused 0."_s
                    || toldInTray(rig, u"Project files: Wrote 2, unchanged 1, refused 0."_s);
            },
        .notice = u"Project files: Wrote 2, unchanged 1, refused 0."_s,
        .running = projectFilesBusy,
        .failed = [](QWidget *page, pagetest::PageRig &) { return tellsRefusal(state(page)->projectFiles()->error()); },
        .refusalNotice = u"Could not write the project files: "_s + engineRefusalWording(),
    });

    // Erasing everything; told in the tray when the page is gone.
    cases.append({
        .name = u"Settings: erase everything"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = [](test::HttpPeer &peer) { peer.route("POST", "/admin/wipe", later(HttpResponse::json(R"({"rows_removed":7})"))); },
        .start =
            [](QWidget *page, pagetest::PageRig &rig) {
                // The outbox is given queued exchanges before the wipe: a finished wipe must drop
                // them exactly once, a refused one not at all.
                rig.outbox->set(2, false);
                pages::DangerZoneState *zone = state(page)->dangerZone();
                // The state's own confirmationWord is entered before wipeAll is called.
                zone->setConfirmText(pages::DangerZoneState::confirmationWord);
                zone->wipeAll();
            },
        .requests = {{"POST", "/admin/wipe"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &rig) {
                // Either the page status or the tray notice passes, each with the 7 rows from the
                // reply; the drop count must be 1 in both cases.
                const bool told = state(page)->dangerZone()->status() == u"Erased — 7 rows removed"_s
                    || toldInTray(rig, u"Erased the engine's data — 7 rows removed."_s);
                return told && rig.outbox->drops == 1;
            },
        .notice = u"Erased the engine's data — 7 rows removed."_s,
        .running = [](QWidget *page, pagetest::PageRig &) { return state(page)->dangerZone()->isWiping(); },
        // Nothing was erased: the queued exchanges stay.
        .failed = [](QWidget *page,
                     pagetest::PageRig &rig) { return tellsRefusal(state(page)->dangerZone()->error()) && rig.outbox->drops == 0; },
        .refusalNotice = u"Could not erase the engine's data: "_s + engineRefusalWording(),
    });

    // "Show onboarding again", pressed on the page.
    cases.append({
        .name = u"Settings: show onboarding again"_s,
        .page = app::NavItem::settings,
        .prepare = freshSettings,
        .routes = {},
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The button is found by its visible label, and every ZelButton with that exact
                // text is clicked.
                for (ui::ZelButton *button : page->findChildren<ui::ZelButton *>())
                    if (button->text() == u"Show onboarding again"_s)
                        button->click();
            },
        .requests = {},
        .shown = [](QWidget *, pagetest::PageRig &) { return !engine::readFlag(pages::AboutSection::onboardedKey); },
        .pickAnotherRow = {},
        .endsAtOnce = true,
    });
    return cases;
}

} // namespace olvane::actiontest
