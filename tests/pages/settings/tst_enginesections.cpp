/*
 * Builds each engine settings card (native project files, cloud sync, LAN access, MCP tools,
 * gateway, embedder) on top of a PageRig, whose local peer stands in for the engine's HTTP API,
 * and drives it by clicks, keys or direct calls. Each test then checks three things: the labels
 * and buttons the card shows, the request bodies the peer received, and the notes, errors,
 * failures and notifications that result. Coroutine tasks are either awaited with QCoro::waitFor
 * or polled with QTRY_ macros until the rig's action context is idle. The per-test hooks clear the
 * config file, the stored sign-in keys and the application id, so no test depends on the order the
 * tests run in.
 */
#include "SettingsFixture.h"
#include "api/ApiClient.h"
#include "engine/BuildFlavour.h"
#include "engine/CloudOAuthClient.h"
#include "engine/KeychainStore.h"
#include "engine/SyncCredentials.h"
#include "pages/PageFakes.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/EngineSections.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/ProjectFilesSettings.h"
#include "pages/settings/ProjectTargetList.h"
#include "pages/settings/SettingsPages.h"
#include "pages/settings/SettingsState.h"
#include "support/RefusedCredentials.h"
#include "support/TestSupport.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <QCoro/QCoroTimer>

// What a user sees in the cards of the settings that change what the engine does, and the
// native project files, which only talk to the engine.

using namespace olvane;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using engine::KeychainStore;
using pagetest::PageRig;
using pagetest::settle;
using test::HttpResponse;

namespace {

// Collects the text of every non-empty QLabel under root that would be visible if root were shown,
// in findChildren order. Tests use shows() for whole labels and join this list to match phrases
// that sit inside a longer label.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Matches a label's whole text exactly, so a phrase that is only part of a label is not found
// here.
bool shows(QWidget *root, const QString &text)
{
    return visibleTexts(root).contains(text);
}

// Returns the first ZelButton whose current text is exactly the given text, or nullptr when there
// is none. Buttons are found by the text they show now, so a button that relabels itself (Connect
// becoming "Connecting…") must be looked up under its new text. Callers that click or dereference
// the result assume the button exists.
ui::ZelButton *button(QWidget *root, const QString &text)
{
    for (auto *candidate : root->findChildren<ui::ZelButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// False both when no such button exists and when it exists but is hidden.
bool buttonShown(QWidget *root, const QString &text)
{
    ui::ZelButton *found = button(root, text);
    return found && found->isVisibleTo(root);
}

// The cloud service as a local peer with a registered client, while it lives.
struct LocalCloud {
    // Local HTTP server that the OAuth client is pointed at for the lifetime of this object.
    test::HttpPeer peer;
    // Default member initialisers run before the constructor body, so this captures the base URL
    // in use before the constructor replaces it, and the destructor can restore it.
    const QUrl before = engine::CloudOAuthClient::baseUrl();

    LocalCloud()
    {
        engine::CloudOAuthClient::setBaseUrl(peer.baseUrl());
        // Stores a client id under this QSettings key; the destructor removes the key, so later
        // tests start without it.
        QSettings().setValue(u"olvane.cloud.dcrClientId"_s, u"client-1"_s);
    }
    ~LocalCloud()
    {
        engine::CloudOAuthClient::setBaseUrl(before);
        QSettings().remove(u"olvane.cloud.dcrClientId"_s);
    }
    LocalCloud(const LocalCloud &) = delete;
    LocalCloud &operator=(const LocalCloud &) = delete;
};

// An invalid body or a non-object yields an empty object, so a comparison then fails instead of
// crashing. Comparing parsed objects rather than raw bytes makes key order irrelevant.
QJsonObject json(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// Enabled, a 120s interval, 400 tokens, and two targets: the first lists two files, the second an
// empty files list. Several tests read the status line, the default-file display and the
// reordering on add from this one answer.
const QByteArray twoTargets = R"({"enabled":true,"interval_secs":120,"max_tokens":400,"targets":[)"
                              R"({"dir":"/home/ana/site","files":["AGENTS.md","CLAUDE.md"]},{"dir":"/home/ana/api","files":[]}]})";

// A body that fails to decode gives default-constructed settings instead of aborting the test.
model::MaterializerSettings settingsFrom(const QByteArray &body)
{
    const auto decoded = model::decodeJson<model::MaterializerSettings>(body);
    return decoded ? *decoded : model::MaterializerSettings{};
}

// Scrolls the page so that the named card is at the top, then grabs what shows.
void grabCard(pages::SettingsView &view, const QString &title, const QString &path)
{
    // The scroll area and the sections are found by object name, and each section by its
    // accessible name. The scroll bar is set so the section's top sits 16 pixels below the top of
    // the viewport. If several sections share the title, the last one wins; if none does, the page
    // stays where it was and the grab still runs.
    auto *scroll = view.findChild<QScrollArea *>(u"settingsScroll"_s);
    for (auto *section : view.findChildren<QWidget *>(u"settingsSection"_s))
        if (section->accessibleName() == title)
            scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint()).y() - 16);
    settle();
    QTest::qWait(250); // switches slide over
    // QVERIFY inside a helper only returns from the helper, so a failed save is recorded and the
    // calling test carries on with its next card.
    QVERIFY(view.grab().save(path));
}

} // namespace

// Each slot builds its own rig and cards, so no widget or peer carries over between tests; only
// the temporary home, preferences and keychain persist, and init clears the parts the tests
// change.
class EngineSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before any preference is read, so the home folder, data folder and secrets all
        // point into the temporary directory for the whole executable.
        settingstest::temporaryHome();
        ui::initResources();
    }
    void init()
    {
        // Deletes the config file and blanks the three stored sign-in keys, so every test starts
        // signed out and with default settings. failedRefreshAtStartShowsOnTheCard and screenshots
        // are among the tests that set these keys.
        settingstest::removeConfig();
        for (const QString &key : {engine::SyncCredentials::accessTokenKey, engine::SyncCredentials::refreshTokenKey,
                                   engine::SyncCredentials::expiryKey})
            KeychainStore::setPref(key, QString());
    }
    // screenshots switches the application id to the enterprise build, which moves the data
    // folder; resetting it here puts later tests back on the default folder, even if that test
    // fails partway.
    void cleanup() { engine::setApplicationIdForTesting(std::nullopt); }

    // ---- Native project files ----

    void projectFilesStatusLine_data()
    {
        // Each row pairs an engine answer with the status line it should produce.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("line");
        // With enabled true but no interval or token limit, the line shows 300s and 800 tokens, so
        // those are the values used when the keys are absent.
        QTest::newRow("on, keys missing") << QByteArray(R"({"enabled":true})") << u"On · refreshed every 300s · up to 800 tokens"_s;
        QTest::newRow("on") << twoTargets << u"On · refreshed every 120s · up to 400 tokens"_s;
        // An interval alone does not switch the feature on: a missing enabled key reads as Off.
        QTest::newRow("no enabled key") << QByteArray(R"({"interval_secs":60})") << u"Off"_s;
    }
    void projectFilesStatusLine()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, line);
        // The page gets an empty environment because statusLine is computed from the settings
        // alone and sends nothing.
        pages::PageState page({});
        pages::ProjectFilesSettings files(&page);
        files.setSettings(settingsFrom(answer));
        QCOMPARE(files.statusLine(), line);
    }

    // Adding a folder already listed moves it to the end with AGENTS.md and switches the
    // materializer on; removing the last one keeps the switch where it was.
    void projectFilesChangesTheTargets()
    {
        PageRig rig;
        // The PUT route echoes the body it receives, so the settings the section keeps afterwards
        // are exactly what it sent.
        rig.peer->route("PUT", "/v1/settings/materializer", [](const test::HttpRequest &request) {
            return HttpResponse::json(request.body);
        });
        pages::PageState page(rig.env());
        pages::ProjectFilesSettings files(&page);
        files.setSettings(settingsFrom(twoTargets));
        // The folder is already listed with two files. The sent body drops that entry and appends
        // it again with only AGENTS.md, after the other target. The body carries only enabled and
        // targets; interval and token limit are not sent.
        QCoro::waitFor(files.addTarget(u"/home/ana/site"_s));
        QCOMPARE(json(rig.peer->lastRequest().body),
                 json(R"({"enabled":true,"targets":[{"dir":"/home/ana/api","files":[]},{"dir":"/home/ana/site","files":["AGENTS.md"]}]})"));
        // settings() now holds the echoed answer, so the re-added folder is last.
        QCOMPARE(files.settings()->targets.last().dir, u"/home/ana/site"_s);
        QVERIFY(files.note()->startsWith(u"Saved. The background refresh"_s));

        // Starting from a disabled configuration, removing its only target sends an empty list and
        // leaves enabled false.
        files.setSettings(settingsFrom(R"({"enabled":false,"targets":[{"dir":"/only","files":["AGENTS.md"]}]})"));
        QCoro::waitFor(files.removeTarget(u"/only"_s));
        QCOMPARE(json(rig.peer->lastRequest().body), json(R"({"enabled":false,"targets":[]})"));
    }

    void projectFilesRefusalAndNotes()
    {
        PageRig rig;
        // The engine answers a single added folder with two rejected targets; the error below
        // lists both, in the engine's order and joined by ", ", while the note still reports the
        // save.
        rig.peer->route("PUT", "/v1/settings/materializer",
                        HttpResponse::json(R"({"enabled":true,"targets":[],"rejected_targets":["/mem/a","/mem/b"]})"));
        pages::PageState page(rig.env());
        pages::ProjectFilesSettings files(&page);
        QCoro::waitFor(files.addTarget(u"/mem/a"_s));
        QVERIFY(files.note()->startsWith(u"Saved."_s));
        QCOMPARE(files.error(), std::optional(u"Refused (inside the watched memory folder, which would re-ingest our own writes): "
                                              "/mem/a, /mem/b"_s));

        rig.peer->route("POST", "/v1/materialize",
                        HttpResponse::json(R"({"written":2,"unchanged":1,"refused":0,"targets":[]})"));
        // true requests a dry run: the body is {"dry_run":true} and the note says "Would write";
        // false gives "Wrote".
        QCoro::waitFor(files.run(true));
        QCOMPARE(files.note(), std::optional(u"Would write 2, unchanged 1, refused 0."_s));
        QVERIFY(!files.error());
        QCOMPARE(json(rig.peer->lastRequest().body), json(R"({"dry_run":true})"));

        rig.peer->route("POST", "/v1/materialize",
                        HttpResponse::json(R"({"written":0,"unchanged":0,"refused":2,"targets":[)"
                                           R"({"outcome":"refused","path":"/a","reason":"outside home"},)"
                                           R"({"outcome":"refused","path":"/b"},{"outcome":"written","path":"/c","reason":"x"}]})"));
        QCoro::waitFor(files.run(false));
        // Of the three targets returned, only /a is refused and has a reason, and only it is named
        // in the note. /b is refused but has no reason, and /c was written.
        QCOMPARE(files.note(), std::optional(u"Wrote 0, unchanged 0, refused 2. /a: outside home"_s));

        // empty_brief wins over the counts: written is 3, yet the note says there was nothing to
        // write.
        rig.peer->route("POST", "/v1/materialize", HttpResponse::json(R"({"written":3,"empty_brief":true})"));
        QCoro::waitFor(files.run(true));
        QCOMPARE(files.note(), std::optional(u"Nothing to write yet — your memory is empty."_s));

        // A failure keeps the earlier note beside the new error.
        rig.peer->route("POST", "/v1/materialize", HttpResponse::text("materializer off", 500));
        QCoro::waitFor(files.run(false));
        QCOMPARE(files.note(), std::optional(u"Nothing to write yet — your memory is empty."_s));
        QCOMPARE(files.error(), std::optional(u"HTTP 500: materializer off"_s));
        // The busy flag is cleared even when the run fails.
        QVERIFY(!files.isBusy());
    }

    // A folder the engine refuses makes the change a failure that names it: told in the tray once
    // the section is gone, and shown by the section of a page opened again meanwhile.
    void projectFilesRefusalOutlivesTheSection()
    {
        PageRig rig;
        // The PUT answer is delayed 150ms so that the section that started the change is deleted
        // before the answer arrives.
        rig.peer->route("PUT", "/v1/settings/materializer",
                        HttpResponse::json(R"({"enabled":true,"targets":[{"dir":"/p","files":["AGENTS.md"]}],)"
                                           R"("rejected_targets":["/mem/a"]})")
                            .after(150ms));
        // The GET route answers the load made by the section created afterwards.
        rig.peer->route("GET", "/v1/settings/materializer", HttpResponse::json(R"({"enabled":true,"targets":[]})"));
        pages::PageState page(rig.env());
        auto *left = new pages::ProjectFilesSettings(&page);
        // The task is deliberately not awaited; the change keeps running after its section is
        // deleted on the next line.
        left->addTarget(u"/mem/a"_s);
        delete left;
        pages::ProjectFilesSettings again(&page);
        // The new section reports busy at once, so the busy state belongs to the shared page state
        // rather than to the section that started the change.
        QVERIFY(again.isBusy());
        QTRY_VERIFY(rig.actions->isIdle());
        const QString refused = u"The engine refused project folders inside the watched memory folder, which would re-ingest "
                                "our own writes: /mem/a"_s;
        // The refusal is recorded once as a failure and once as a tray notification, and the
        // reopened section shows the same text. That text is worded differently from the section's
        // own error in projectFilesRefusalAndNotes.
        QCOMPARE(rig.actions->failures, QStringList{refused});
        QCOMPARE(rig.actions->notifications, QStringList{refused});
        QCOMPARE(again.error(), std::optional(refused));

        // Nothing refused: nothing to tell.
        rig.peer->route("PUT", "/v1/settings/materializer", HttpResponse::json(R"({"enabled":true,"targets":[]})").after(150ms));
        auto *alsoLeft = new pages::ProjectFilesSettings(&page);
        alsoLeft->removeTarget(u"/p"_s);
        delete alsoLeft;
        QTRY_VERIFY(rig.actions->isIdle());
        // Still only the first message: a change with nothing refused adds no notification.
        QCOMPARE(rig.actions->notifications, QStringList{refused});
    }

    // "Loading…" until the settings load; the chooser's folder is added; while a request runs
    // every control is disabled, the rows' Remove included, and nothing else is sent.
    void projectFilesCard()
    {
        PageRig rig;
        rig.peer->route("PUT", "/v1/settings/materializer", [](const test::HttpRequest &request) {
            // The echo is delayed 300ms so the busy state lasts long enough to inspect every
            // control.
            return HttpResponse::json(request.body).after(300ms);
        });
        pages::PageState page(rig.env());
        pages::ProjectFilesSettings files(&page);
        // The chooser hands out this one folder on the first call; on later calls the list is
        // empty and the chooser returns nullopt, like a cancelled dialog.
        QStringList chosen{u"/home/ana/new"_s};
        pages::ProjectFilesSection card(&files, [&chosen](QWidget *) -> QCoro::Task<std::optional<QString>> {
            // The 10ms pause means the click returns before a folder is chosen, which is why busy
            // is then polled with QTRY rather than checked at once.
            co_await QCoro::sleepFor(10ms);
            co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen.takeFirst());
        });
        card.resize(700, 500);
        card.show();
        // Until setSettings is called, the card shows only the loading text and no Preview button.
        QVERIFY(shows(&card, u"Loading…"_s));
        QVERIFY(!buttonShown(&card, u"Preview"_s));

        files.setSettings(settingsFrom(twoTargets));
        settle();
        QVERIFY(!shows(&card, u"Loading…"_s));
        QVERIFY(shows(&card, u"On · refreshed every 120s · up to 400 tokens"_s));
        pages::ProjectTargetListView *list = card.folderList();
        // Checks the list model's consistency on every change for the rest of the test and reports
        // problems as QtTest failures.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each row is rendered as its display text, then " | ", then the FilesRole text, so the
        // expectations can show both columns on one line.
        const auto rowsShown = [list] {
            QStringList rows;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                rows.append(index.data().toString() + u" | "_s + index.data(pages::ProjectTargetModel::FilesRole).toString());
            }
            return rows;
        };
        // A target without files writes AGENTS.md.
        QCOMPARE(rowsShown(), (QStringList{u"/home/ana/site | AGENTS.md, CLAUDE.md"_s, u"/home/ana/api | AGENTS.md"_s}));
        // The list is at least tall enough for two 40-pixel rows, so both targets are on screen.
        QVERIFY(list->isVisibleTo(&card) && list->height() >= 2 * 40);
        QTest::mouseClick(button(&card, u"Add project folder…"_s), Qt::LeftButton);
        QTRY_VERIFY(files.isBusy());
        settle();
        const QList<ui::ZelButton *> all = card.findChildren<ui::ZelButton *>();
        // In this state the card has exactly three ZelButtons, and each is checked to be disabled,
        // with its text named on failure.
        QCOMPARE(all.size(), 3);
        for (ui::ZelButton *control : all)
            QVERIFY2(!control->isEnabled(), qPrintable(control->text()));
        QVERIFY(!list->isEnabled()); // the rows' Remove too
        // A removal requested while a save is running returns without sending anything; the count
        // of one PUT below confirms it.
        QCoro::waitFor(files.removeTarget(u"/home/ana/site"_s)); // ignored while busy
        QTRY_VERIFY(!files.isBusy());
        settle();
        QCOMPARE(rig.peer->requests("PUT", "/v1/settings/materializer").size(), 1);
        // The chosen folder is appended last and written with AGENTS.md.
        QCOMPARE(rowsShown().last(), u"/home/ana/new | AGENTS.md"_s);
        QVERIFY(button(&card, u"Preview"_s)->isEnabled() && list->isEnabled());

        // "Remove" at the row's trailing edge, then Delete on the keyboard's row.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        // A click at the centre of the delegate's remove area on row 0 removes that row's folder,
        // which the next body confirms by leaving out the first target.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pages::ProjectTargetDelegate::removeRect(first).center().toPoint());
        QTRY_COMPARE(rig.peer->requests("PUT", "/v1/settings/materializer").size(), 2);
        QCOMPARE(json(rig.peer->lastRequest().body),
                 json(R"({"enabled":true,"targets":[{"dir":"/home/ana/api","files":[]},{"dir":"/home/ana/new","files":["AGENTS.md"]}]})"));
        QTRY_VERIFY(!files.isBusy());
        list->setFocus();
        // Row 1 is now the newly added folder; Delete on the current row removes it, leaving one
        // target.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Delete);
        QTRY_COMPARE(rig.peer->requests("PUT", "/v1/settings/materializer").size(), 3);
        QCOMPARE(json(rig.peer->lastRequest().body), json(R"({"enabled":true,"targets":[{"dir":"/home/ana/api","files":[]}]})"));
        QTRY_VERIFY(!files.isBusy());

        // A cancelled chooser sends nothing.
        QTest::mouseClick(button(&card, u"Add project folder…"_s), Qt::LeftButton);
        // The chooser returns nullopt after its 10ms pause; waiting 50ms gives it time, and the
        // PUT count stays at 3.
        QTest::qWait(50);
        QCOMPARE(rig.peer->requests("PUT", "/v1/settings/materializer").size(), 3);
        // The empty-list text shows only once the settings hold no targets. "{}" gives that, and
        // it also reads as Off.
        QVERIFY(!shows(&card, u"No project directories yet. Add one to start writing there."_s));
        files.setSettings(settingsFrom("{}"));
        QVERIFY(shows(&card, u"No project directories yet. Add one to start writing there."_s));
        QVERIFY(shows(&card, u"Off"_s));
    }

    // ---- Cloud sync ----

    // Off, Signed out, Signing in and Connected, as the card shows them.
    void cloudSyncStates()
    {
        PageRig rig;
        pages::PageState page(rig.env());
        // Built on the main-loop scheduler, so its work runs inside the test's event loop.
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        // The 200ms pause keeps the card in its signing-in state long enough to check it.
        sync.setSignIn([]() -> QCoro::Task<engine::CloudTokens> {
            co_await QCoro::sleepFor(200ms);
            co_return engine::CloudTokens{u"at"_s, u"rt"_s, QDateTime::currentDateTimeUtc().addSecs(3600)};
        });
        pages::CloudSyncSection card(&sync);
        card.resize(700, 900);
        card.show();
        const QString connectText = u"Connect with your Olvane account"_s;

        // Off: the introduction, the additive line, the switch and "Save & restart" alone.
        QVERIFY(buttonShown(&card, u"Save & restart"_s));
        QVERIFY(!buttonShown(&card, u"Sync now"_s));
        QVERIFY(!buttonShown(&card, connectText));
        QVERIFY(!shows(&card, u"PUSH"_s));
        // This phrase sits inside a longer label, so it is matched against the joined texts
        // instead of with shows().
        QVERIFY(visibleTexts(&card).join(u' ').contains(u"this computer"_s));

        // Signed out: the sign-in, its help, the interval, a PUSH row that never ran; no PULL row.
        sync.edit([](pages::CloudSyncForm &form) { form.enabled = true; });
        QVERIFY(buttonShown(&card, connectText));
        QVERIFY(buttonShown(&card, u"Sync now"_s));
        QVERIFY(shows(&card, u"PUSH"_s) && !shows(&card, u"PULL"_s));
        QVERIFY(shows(&card, u"Never run"_s));
        QVERIFY(shows(&card, u"EVERY (MINUTES)"_s));
        QVERIFY(!buttonShown(&card, u"Disconnect"_s));

        // Signing in: the button is disabled and says so; the rest stays usable.
        QTest::mouseClick(button(&card, connectText), Qt::LeftButton);
        // The click starts the sign-in synchronously, so the card is already connecting when the
        // click returns.
        QVERIFY(sync.isConnecting());
        QVERIFY(buttonShown(&card, u"Connecting…"_s));
        QVERIFY(!button(&card, u"Connecting…"_s)->isEnabled());
        QVERIFY(button(&card, u"Save & restart"_s)->isEnabled());

        // Connected: the cloud service named, Disconnect offered.
        QTRY_VERIFY(!sync.isConnecting());
        QVERIFY(shows(&card, u"Connected ✓ — "_s + engine::CloudOAuthClient::baseUrl().toString()));
        QVERIFY(buttonShown(&card, u"Disconnect"_s));
        QVERIFY(!buttonShown(&card, connectText));

        // Both legs with the pull switched on.
        sync.edit([](pages::CloudSyncForm &form) { form.pullEnabled = true; });
        // The push leg reports its last pass (12) and its total (340). The pull leg's count comes
        // from its pushedTotal (41), and the "skipped" status appears as "Up to date".
        model::SyncStatusResponse status;
        status.state = model::SyncStateSnapshot{};
        status.state->lastStatus = u"ok"_s;
        status.state->lastPushed = 12;
        status.state->pushedTotal = 340;
        status.pullState = model::SyncStateSnapshot{};
        status.pullState->lastStatus = u"skipped"_s;
        status.pullState->pushedTotal = 41;
        sync.setStatus(status);
        QVERIFY(shows(&card, u"Last pass sent 12 · 340 total"_s));
        QVERIFY(shows(&card, u"Up to date · 41 received in total"_s));

        // A failed save shows in the button row, which stays visible while connected.
        {
            // While this lives, the config's folder is a plain file, so the save fails. The click
            // and the save finish inside the scope, and the message stays on the card after the
            // blocker is removed.
            settingstest::BlockedDataFolder blocked;
            QTest::mouseClick(button(&card, u"Save & restart"_s), Qt::LeftButton);
        }
        QVERIFY(shows(&card, u"Cannot write "_s + settingstest::configPath()));

        QTest::mouseClick(button(&card, u"Disconnect"_s), Qt::LeftButton);
        QVERIFY(!buttonShown(&card, u"Sync now"_s));
        QVERIFY(!shows(&card, u"PUSH"_s));
    }

    // A sign-in and a sign-out that hold for this session only, and a revocation the cloud did not
    // confirm, are said in the button row, which shows whether or not sync is on.
    void sessionOnlyAndUnconfirmedSignOutShowInTheButtonRow()
    {
        LocalCloud cloud;
        // The revocation endpoint answers 503, so the sign-out cannot be confirmed by the cloud.
        cloud.peer.route("POST", "/oauth/revoke", HttpResponse::json(R"({"error":"server_error"})", 503));
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        sync.setSignIn([]() -> QCoro::Task<engine::CloudTokens> {
            co_return engine::CloudTokens{u"at"_s, u"rt"_s, QDateTime::currentDateTimeUtc().addSecs(3600)};
        });
        pages::CloudSyncSection card(&sync);
        card.resize(700, 900);
        card.show();
        // While this lives, credentials cannot be stored. The card then reports the sign-in and
        // the sign-out as holding for this session only, quoting reason().
        const test::RefusedCredentials refused;

        // The sign-in coroutine returns at once, so the session-only message is there as soon as
        // the task completes.
        QCoro::waitFor(sync.connectAccount());
        QVERIFY(shows(&card, u"Signed in to the Olvane cloud for this session only: %1."_s.arg(test::RefusedCredentials::reason())));
        QTest::mouseClick(button(&card, u"Disconnect"_s), Qt::LeftButton);
        // Disconnect runs as an action; waiting for the action context to go idle lets the failed
        // revocation finish.
        QTRY_VERIFY(rig.actions->isIdle());
        QVERIFY(shows(&card, u"Signed out of the Olvane cloud for this session only: %1."_s.arg(test::RefusedCredentials::reason())));
        QVERIFY(shows(&card, u"The Olvane cloud did not confirm that it revoked the sign-in."_s));
        // The sign-in message is replaced, not kept beside the sign-out ones.
        QVERIFY(!visibleTexts(&card).join(u' ').contains(u"Signed in to"_s));
    }

    // The stored sign-in could not be renewed when the engine started: the connected card says so,
    // and why, until a new sign-in replaces it.
    void failedRefreshAtStartShowsOnTheCard()
    {
        LocalCloud cloud;
        // The token endpoint answers 400 invalid_grant, so any refresh fails; the card quotes this
        // body in its message.
        cloud.peer.route("POST", "/oauth/token", HttpResponse::json(R"({"error":"invalid_grant"})", 400));
        // Forgets the stored credentials when the test ends, even if a check fails first.
        const auto forget = qScopeGuard([] { engine::SyncCredentials::forget(); });
        KeychainStore::setPref(engine::SyncCredentials::accessTokenKey, u"at"_s);
        KeychainStore::setPref(engine::SyncCredentials::refreshTokenKey, u"rt"_s);
        // The expiry is stored empty; the refresh call below still reaches the token endpoint, as
        // the quoted body in the message shows.
        KeychainStore::setPref(engine::SyncCredentials::expiryKey, QString());
        PageRig rig;
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        sync.setSignIn([]() -> QCoro::Task<engine::CloudTokens> {
            co_return engine::CloudTokens{u"at-2"_s, u"rt-2"_s, QDateTime::currentDateTimeUtc().addSecs(3600)};
        });
        // Reads the stored tokens, so the card opens already connected, with Disconnect shown and
        // no problem yet.
        sync.hydrate();
        sync.edit([](pages::CloudSyncForm &form) { form.enabled = true; });
        pages::CloudSyncSection card(&sync);
        card.resize(700, 900);
        card.show();
        const QString problem = u"The Olvane cloud sign-in could not be renewed when the engine started "
                                "({\"error\":\"invalid_grant\"}), so sync stops once it expires. Disconnect and connect "
                                "again to sign in anew."_s;
        QVERIFY(buttonShown(&card, u"Disconnect"_s));
        QVERIFY(!shows(&card, problem));

        // What an engine launch does before it hands the engine its token.
        QCOMPARE(test::waitForTask(engine::SyncCredentials::refreshedAccessTokenIfNeeded(u"at"_s, u"rt"_s)), u"at"_s);
        QVERIFY(shows(&card, problem));

        QTest::mouseClick(button(&card, u"Disconnect"_s), Qt::LeftButton);
        QTRY_VERIFY(rig.actions->isIdle());
        // A fresh sign-in clears the problem.
        QCoro::waitFor(sync.connectAccount());
        QVERIFY(buttonShown(&card, u"Disconnect"_s));
        QVERIFY(!shows(&card, problem));
    }

    void syncNowFailureShowsInTheButtonRow()
    {
        PageRig rig;
        // The engine answers 500 with a text body; the card shows it as "HTTP <code>: <body>" and
        // is no longer running.
        rig.peer->route("POST", "/v1/sync/now", HttpResponse::text("no remote configured", 500));
        pages::PageState page(rig.env());
        pages::CloudSyncSettings sync(&page, pages::mainLoopScheduler());
        sync.edit([](pages::CloudSyncForm &form) { form.enabled = true; });
        pages::CloudSyncSection card(&sync);
        card.show();
        QTest::mouseClick(button(&card, u"Sync now"_s), Qt::LeftButton);
        QTRY_VERIFY(shows(&card, u"HTTP 500: no remote configured"_s));
        QVERIFY(!sync.isRunning());
    }

    // ---- LAN access and MCP tools ----

    void lanCardShowsTheAddressWhileOn()
    {
        PageRig rig;
        // The base URL carries port 9090. The shown address keeps that port and ends in /mcp; only
        // the scheme and this suffix are checked, so the host part is not pinned.
        rig.api->setBaseUrl(u"http://127.0.0.1:9090/"_s);
        std::unique_ptr<pages::EngineSwitchSettings> lan(
            pages::EngineSwitchSettings::lanAccess(rig.env(), pages::mainLoopScheduler(), nullptr));
        pages::LanAccessSection card(lan.get(), rig.api.get());
        card.show();
        QVERIFY(!shows(&card, u"Teammates connect their MCP client to:"_s));
        lan->setOn(true);
        QVERIFY(shows(&card, u"Teammates connect their MCP client to:"_s));
        QVERIFY2(card.address().startsWith(u"http://"_s) && card.address().endsWith(u":9090/mcp"_s), qPrintable(card.address()));
        QVERIFY(visibleTexts(&card).join(u' ').contains(u"Turn this computer into a shared memory server"_s));
        QTest::mouseClick(button(&card, u"Save & restart"_s), Qt::LeftButton);
        QVERIFY(shows(&card, u"Saved · restarting server"_s));
        // Save & restart asks the rig's engine for exactly one restart.
        QCOMPARE(rig.engine->asked, QStringList{u"restart"_s});
    }

    void mcpHintAlwaysShown()
    {
        PageRig rig;
        std::unique_ptr<pages::EngineSwitchSettings> mcp(
            pages::EngineSwitchSettings::mcpAdvancedTools(rig.env(), pages::mainLoopScheduler(), nullptr));
        pages::McpToolsSection card(mcp.get());
        card.show();
        // The same hint shows before saving and after a save made with the switch on.
        const QString hint = u"After saving, restart the connected assistant (Claude Desktop, Cursor, …) for it to pick up the new tool list."_s;
        QVERIFY(shows(&card, hint));
        mcp->setOn(true);
        QTest::mouseClick(button(&card, u"Save & restart"_s), Qt::LeftButton);
        QVERIFY(shows(&card, hint));
        QVERIFY(shows(&card, u"Saved · restarting server"_s));
    }

    // ---- Gateway ----

    void gatewayUsageReadout_data()
    {
        // Each row pairs a usage answer with the readout lines the gateway card should show, in
        // order.
        QTest::addColumn<QByteArray>("usage");
        QTest::addColumn<QStringList>("lines");
        // Six models, already ordered by calls from most to fewest.
        const QByteArray models = R"([{"model":"m1","calls":5,"total_tokens":100,"avg_latency_ms":10},)"
                                  R"({"model":"m2","calls":4,"total_tokens":90,"avg_latency_ms":11},)"
                                  R"({"model":"m3","calls":3,"total_tokens":80,"avg_latency_ms":12},)"
                                  R"({"model":"m4","calls":2,"total_tokens":70,"avg_latency_ms":13},)"
                                  R"({"model":"m5","calls":1,"total_tokens":60,"avg_latency_ms":14},)"
                                  R"({"model":"m6","calls":1,"total_tokens":50,"avg_latency_ms":15}])";
        // Builds a usage answer with window_days 6, one error, 3400 total tokens and an 850ms
        // average; only the call count and the per-model list vary.
        const auto summary = [](const QByteArray &calls, const QByteArray &byModel) {
            return R"({"window_days":6,"calls":)" + calls + R"(,"errors":1,"prompt_tokens":1,"completion_tokens":2,)"
                + R"("total_tokens":3400,"avg_latency_ms":850,"by_model":)" + byModel + "}";
        };
        // Zero calls gives no readout at all, not even the summary line, though the models are
        // there.
        QTest::newRow("no calls") << summary("0", models) << QStringList();
        QTest::newRow("no models") << summary("1", "[]") << QStringList{u"Last 6d: 1 calls · 3400 tokens · 1 errors · ~850ms avg"_s};
        // Only the first four of the six models are listed, in the answer's order. The summary
        // says 6d because it reads window_days from the answer, not from the 7 the page asks for.
        QTest::newRow("six models") << summary("12", models)
                                    << QStringList{u"Last 6d: 12 calls · 3400 tokens · 1 errors · ~850ms avg"_s,
                                                   u"• m1: 5 calls · 100 tok · ~10ms"_s, u"• m2: 4 calls · 90 tok · ~11ms"_s,
                                                   u"• m3: 3 calls · 80 tok · ~12ms"_s, u"• m4: 2 calls · 70 tok · ~13ms"_s};
    }
    void gatewayUsageReadout()
    {
        QFETCH(QByteArray, usage);
        QFETCH(QStringList, lines);
        PageRig rig;
        // The page's request asks for a 7-day window; the route must match that query exactly or
        // the read gets no answer.
        rig.peer->route("GET", "/v1/proxy/usage?window_days=7", HttpResponse::json(usage));
        rig.peer->route("GET", "/v1/finetune/stats", HttpResponse::json(R"({"turns_with_feedback":0})"));
        auto page = std::make_unique<pages::SettingsView>(rig.env());
        // The page's reads abandoned with it end in the event loop, while the client still exists.
        const auto closePage = qScopeGuard([&page] {
            page.reset();
            QTest::qWait(20);
        });
        pages::SettingsView &view = *page;
        view.resize(900, 1200);
        view.show();
        // Polls until both reads have arrived, because the gateway card shows nothing useful
        // before that.
        QTRY_VERIFY(view.state()->proxyUsage() && view.state()->finetuneStats());
        QWidget *gateway = nullptr;
        for (auto *section : view.findChildren<QWidget *>(u"settingsSection"_s))
            if (section->accessibleName() == u"Gateway (drop-in proxy)"_s)
                gateway = section;
        QVERIFY(gateway);
        QStringList shown;
        // Only lines that start like the summary or a model bullet are compared, so other texts in
        // the card do not matter.
        for (const QString &text : visibleTexts(gateway))
            if (text.startsWith(u"Last "_s) || text.startsWith(u"• "_s))
                shown.append(text);
        QCOMPARE(shown, lines);
        QVERIFY(shows(gateway, u"0 turns with outcome feedback"_s));
        // The proxy address shown is the API's base URL followed by the chat-completions path.
        QVERIFY(visibleTexts(gateway).join(u' ').contains(rig.api->baseUrl() + u"/v1/proxy/chat/completions"_s));
    }

    // ---- Embedder ----

    void embedderRowsFollowTheBackend_data()
    {
        // Each row gives the backend, whether the API key and base URL rows show, and the
        // placeholder of the MODEL field: neither row for Fastembed, both for OpenAI, only the
        // base URL for Ollama.
        QTest::addColumn<api::EmbedderBackend>("backend");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("baseUrl");
        QTest::addColumn<QString>("modelPlaceholder");
        QTest::newRow("fastembed") << api::EmbedderBackend::Fastembed << false << false << u"BAAI/bge-small-en-v1.5"_s;
        QTest::newRow("openai") << api::EmbedderBackend::OpenAi << true << true << u"text-embedding-3-small"_s;
        QTest::newRow("ollama") << api::EmbedderBackend::Ollama << false << true << u"nomic-embed-text"_s;
    }
    void embedderRowsFollowTheBackend()
    {
        QFETCH(api::EmbedderBackend, backend);
        QFETCH(bool, key);
        QFETCH(bool, baseUrl);
        QFETCH(QString, modelPlaceholder);
        PageRig rig;
        pages::SettingsState state(rig.env());
        pages::EmbedderSection card(state.embedder());
        card.show();
        // The backend changes on the fake API after the card is built, so the checks below show
        // that the card follows the change as it happens.
        rig.api->setEmbedderBackend(backend);
        QCOMPARE(shows(&card, u"API KEY"_s), key);
        QCOMPARE(shows(&card, u"BASE URL"_s), baseUrl);
        QLineEdit *model = nullptr;
        // The MODEL field is found by its accessible name; if several fields match, the last one
        // is used.
        for (auto *edit : card.findChildren<QLineEdit *>())
            if (edit->accessibleName() == u"MODEL"_s)
                model = edit;
        QVERIFY(model);
        QCOMPARE(model->placeholderText(), modelPlaceholder);
        // This line shows for every backend, so it is asserted on each row.
        QVERIFY(visibleTexts(&card).join(u' ').contains(u"runs entirely on this computer"_s));
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/settings-engine-*.png.
    void screenshots()
    {
        // The enterprise application id makes the data live under its own folder. The config
        // written there enables a LAN host, sync with pull, and an OpenAI embedder with a key, so
        // these cards show their configured states.
        const QString folder = olvane::test::screenshotFolder();
        engine::setApplicationIdForTesting(u"org.olvane.Enterprise"_s);
        // The enterprise build keeps its data in a folder of its own.
        const QString enterpriseConfig = settingstest::configPath(u".olvane-enterprise"_s);
        QDir().mkpath(QFileInfo(enterpriseConfig).absolutePath());
        QFile config(enterpriseConfig);
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("[server]\nhost = \"0.0.0.0\"\n[sync]\nenabled = true\npull_enabled = true\n"
                     "[embeddings]\nbackend = \"openai\"\nopenai_api_key = \"sk-live-0123\"\n");
        config.close();

        // Two passes, light then dark. Each pass builds its own rig and page, so routes and state
        // do not carry over, and the file names end in the matching suffix.
        for (const bool dark : {false, true}) {
            ui::Appearance::instance().setOverride(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            PageRig rig;
            // Routes for the page's reads of usage, fine-tune stats, materializer settings and
            // sync status; the sync status has a failing pull leg.
            rig.peer->route("GET", "/v1/proxy/usage?window_days=7",
                            HttpResponse::json(R"({"window_days":7,"calls":12,"errors":0,"prompt_tokens":1,"completion_tokens":2,)"
                                               R"("total_tokens":3400,"avg_latency_ms":850,"by_model":[)"
                                               R"({"model":"gpt-4o-mini","calls":9,"total_tokens":2900,"avg_latency_ms":780},)"
                                               R"({"model":"llama3.2:3b","calls":3,"total_tokens":500,"avg_latency_ms":1060}]})"));
            rig.peer->route("GET", "/v1/finetune/stats", HttpResponse::json(R"({"turns_with_feedback":4})"));
            rig.peer->route("GET", "/v1/settings/materializer", HttpResponse::json(twoTargets));
            rig.peer->route("GET", "/v1/sync/status",
                            HttpResponse::json(R"({"state":{"last_status":"ok","last_pushed":12,"pushed_total":340},)"
                                               R"("pull_state":{"last_status":"error","last_error":"remote answered 503"}})"));
            // The PUT answer refuses the memory folder, so the project-files card shows a refusal
            // in its picture.
            rig.peer->route("PUT", "/v1/settings/materializer",
                            HttpResponse::json(R"({"enabled":true,"targets":[{"dir":"/home/ana/site","files":["AGENTS.md"]}],)"
                                               R"("rejected_targets":["/home/ana/.olvane/memory"]})"));
            auto page = std::make_unique<pages::SettingsView>(rig.env());
            // Same teardown as in gatewayUsageReadout: the page goes before the rig, and the short
            // wait lets its abandoned reads end.
            const auto closePage = qScopeGuard([&page] {
                page.reset();
                QTest::qWait(20);
            });
            pages::SettingsView &view = *page;
            view.resize(900, 1100);
            view.show();
            // Waits for the three reads whose answers fill the cards being pictured.
            QTRY_VERIFY(view.state()->syncStatus() && view.state()->materializer() && view.state()->proxyUsage());

            auto *sync = view.state()->cloudSync();
            grabCard(view, u"Cloud sync"_s, folder + u"/settings-engine-sync-signed-out"_s + suffix);
            // A sign-in that takes a second and returns empty tokens keeps the card in its
            // signing-in state while it is grabbed.
            sync->setSignIn([]() -> QCoro::Task<engine::CloudTokens> {
                co_await QCoro::sleepFor(1s);
                co_return engine::CloudTokens{};
            });
            // The pending task is kept and awaited at the end of the block, so the coroutine
            // finishes before the page is destroyed.
            auto pending = sync->connectAccount();
            grabCard(view, u"Cloud sync"_s, folder + u"/settings-engine-sync-signing-in"_s + suffix);
            // Storing an access token and hydrating shows the connected card while the sign-in is
            // still pending.
            KeychainStore::setPref(engine::SyncCredentials::accessTokenKey, u"at"_s);
            sync->hydrate();
            grabCard(view, u"Cloud sync"_s, folder + u"/settings-engine-sync-connected"_s + suffix);
            sync->edit([](pages::CloudSyncForm &form) { form.enabled = false; });
            grabCard(view, u"Cloud sync"_s, folder + u"/settings-engine-sync-off"_s + suffix);
            // Clearing the token before the wait puts the next pass back to signed out.
            KeychainStore::setPref(engine::SyncCredentials::accessTokenKey, QString());
            QCoro::waitFor(std::move(pending));

            grabCard(view, u"Team access over LAN (Enterprise)"_s, folder + u"/settings-engine-lan-on"_s + suffix);
            // Adding the memory folder draws the refusal from the PUT route, which the next
            // picture shows.
            QCoro::waitFor(view.state()->projectFiles()->addTarget(u"/home/ana/.olvane/memory"_s));
            grabCard(view, u"Native project files"_s, folder + u"/settings-engine-project-files"_s + suffix);
            grabCard(view, u"Gateway (drop-in proxy)"_s, folder + u"/settings-engine-gateway"_s + suffix);
            // One picture per embedder backend, each named after the backend's raw value.
            for (const auto backend : api::allEmbedderBackends()) {
                rig.api->setEmbedderBackend(backend);
                grabCard(view, u"Embedder"_s, folder + u"/settings-engine-embedder-"_s + api::rawValue(backend) + suffix);
            }
        }
        // Clears the forced appearance, so later tests follow the system again.
        ui::Appearance::instance().setOverride(std::nullopt);
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(EngineSectionsTest)
#include "tst_enginesections.moc"
