/*
 * Builds the lifecycle page's five action cases: moving a memory, running the lifecycle pass,
 * exporting a pack, importing a pack and restoring an older backup. Each case's routes own a Store
 * of the memories in "generated", served on every list read, and the action's route changes that
 * store only when its answer is let go, so the list shown while it runs still holds the memories
 * from before. Files to import or export live in a lifecycle folder under the generic data
 * location, and the page's file choosers are replaced so they return a known path. The checks
 * compare the listed ids in order, the bytes of the file written, or the header's pack line.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/lifecycle/LifecycleFixtures.h"
#include "pages/lifecycle/LifecycleState.h"
#include "pages/lifecycle/LifecycleView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

// The lifecycle page's actions: a move, the lifecycle pass, the pack export, the pack import and
// the older backup's restore.
namespace olvane::actiontest {

namespace lifecycle {

// The engine's memories in "generated", which the actions change.
struct Store {
    // Set by each case's routes when installed and changed by the action's answer.
    QList<lifecycletest::MemoryFixture> generated;
};

// Each GET builds its reply from the store at that moment, so the page's next reload sees what the
// action changed.
inline void serveGenerated(test::HttpPeer &peer, const std::shared_ptr<Store> &store)
{
    peer.route("GET", lifecycletest::listTarget(QStringLiteral("generated")),
               [store](const test::HttpRequest &) { return test::HttpResponse::json(lifecycletest::memoriesJson(store->generated)); });
}

// Compares ids in full and in order: an extra, missing or reordered memory fails, and an empty
// list matches only {}.
inline bool lists(QWidget *page, const QStringList &ids)
{
    const auto *state = page->findChild<pages::LifecycleState *>();
    QStringList shown;
    for (const model::MemoryUnit &memory : state->memories())
        shown.append(memory.id);
    return shown == ids;
}

// A file the page is given to import or to write, in the test's home.
inline QString filePath(const QString &name)
{
    // The folder is created on every call, so callers can write or remove a file without preparing
    // it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lifecycle");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open or a short write ends the run, since the cases then read or import this file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The import answer: one memory inserted and nothing else, the count the notice "Imported 1
// memories · 0 blocks" repeats.
inline const QByteArray importReport = R"({"mode":"merge","pack_name":"olvane","pack_version":"2",
    "memories":{"inserted":1,"skipped_duplicate":0,"remapped":0,"deleted":0},
    "blocks":{"inserted":0,"updated":0,"skipped":0},"entities":{"inserted":0,"updated":0,"skipped":0},
    "relations":{"inserted":0,"updated":0,"skipped":0},"embeddings":{"inserted":0,"updated":0,"skipped":0}})";

} // namespace lifecycle

inline QList<ActionCase> lifecycleActions()
{
    using namespace Qt::Literals::StringLiterals;
    using lifecycle::Store;
    using test::HttpRequest;
    using test::HttpResponse;

    QList<ActionCase> cases;
    const auto state = [](QWidget *page) { return page->findChild<pages::LifecycleState *>(); };
    const auto view = [](QWidget *page) {
        auto *lifecycle = qobject_cast<pages::LifecycleView *>(page);
        return lifecycle ? lifecycle : page->findChild<pages::LifecycleView *>();
    };
    // The header's pack line says what runs.
    const auto transferShown = [state](const QString &what) {
        // An absent pack line reads as empty and so never matches.
        return [state, what](QWidget *page, pagetest::PageRig &) { return state(page)->packLine().value_or(QString()).startsWith(what); };
    };

    cases.append({
        .name = u"Lifecycle: move a memory"_s,
        .page = app::NavItem::lifecycle,
        .prepare = {},
        .routes =
            [store = std::make_shared<Store>()](test::HttpPeer &peer) {
                // Two memories, so the move leaves g2 and the running check can still see both
                // listed.
                store->generated = {{u"g1"_s}, {u"g2"_s}};
                lifecycle::serveGenerated(peer, store);
                // Only g1 has a route: start moves the first listed memory, which is g1.
                peer.route("POST", "/v1/memories/g1/transition", [store](const HttpRequest &) {
                    // removeFirst drops g1 once answered, leaving g2 for the shown check.
                    whenAnswered([store] { store->generated.removeFirst(); });
                    return HttpResponse::json("{}").after(actionLatency());
                });
            },
        .start = [state](QWidget *page, pagetest::PageRig &) { state(page)->transition(state(page)->memories().first(), u"archived"_s); },
        .requests = {{"POST", "/v1/memories/g1/transition"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return lifecycle::lists(page, {u"g2"_s}); },
        // The memory's move menu offers no other move while this one runs.
        .running =
            [view](QWidget *page, pagetest::PageRig &) {
                // Builds the move menu for row 0 with no parent; the unique_ptr deletes it when
                // the check returns.
                const std::unique_ptr<QMenu> menu(view(page)->buildMoveMenu(0, nullptr));
                const QList<QAction *> entries = menu->actions();
                // The menu must have entries, since none_of over an empty menu would pass on its
                // own; both memories must still be listed.
                return lifecycle::lists(page, {u"g1"_s, u"g2"_s}) && !entries.isEmpty()
                    && std::none_of(entries.cbegin(), entries.cend(), [](const QAction *entry) { return entry->isEnabled(); });
            },
        .failed =
            [state](QWidget *page, pagetest::PageRig &) {
                // Refused, g1 stays where it was and both remain listed.
                return tellsRefusal(state(page)->transitionError()) && lifecycle::lists(page, {u"g1"_s, u"g2"_s});
            },
        .refusalNotice = u"Could not move the memory to Archived: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Lifecycle: run lifecycle pass"_s,
        .page = app::NavItem::lifecycle,
        .prepare = {},
        .routes =
            [store = std::make_shared<Store>()](test::HttpPeer &peer) {
                // One memory, which the pass clears once answered, so the list goes from g1 to
                // empty.
                store->generated = {{u"g1"_s}};
                lifecycle::serveGenerated(peer, store);
                peer.route("POST", "/v1/lifecycle/apply", [store](const HttpRequest &) {
                    whenAnswered([store] { store->generated.clear(); });
                    return HttpResponse::json(lifecycletest::lifecycleReportJson(1, 0, 0)).after(actionLatency());
                });
            },
        .start = [view](QWidget *page, pagetest::PageRig &) { view(page)->passButton()->click(); },
        .requests = {{"POST", "/v1/lifecycle/apply"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return lifecycle::lists(page, {}); },
        .running = [state](QWidget *page, pagetest::PageRig &) { return state(page)->passStatus() == u"Running lifecycle pass…"_s; },
        .failed = [](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && lifecycle::lists(page, {u"g1"_s}); },
        .refusalNotice = u"Could not run the lifecycle pass: "_s + engineRefusalWording(),
    });

    // The pack the engine returns; its manifest counts 1 memory and 0 blocks, the numbers the
    // export notice quotes, though its memories array is empty.
    const QByteArray pack = R"({"format":"olvane.pack/2","manifest":{"version":"2.0.0","counts":{"memories":1,"blocks":0}},"memories":[]})";
    // prepare removes any earlier export, so the shown check on the file's bytes and the refusal
    // check that no file exists see only this run.
    cases.append({
        .name = u"Lifecycle: export pack"_s,
        .page = app::NavItem::lifecycle,
        .prepare = [] { QFile::remove(lifecycle::filePath(u"export.contextpack.json"_s)); },
        .routes =
            [store = std::make_shared<Store>(), pack](test::HttpPeer &peer) {
                store->generated = {};
                lifecycle::serveGenerated(peer, store);
                peer.route("POST", "/v1/packs/export", later(HttpResponse::json(pack)));
            },
        .start =
            [state, view](QWidget *page, pagetest::PageRig &) {
                // The save chooser is replaced before the click, so the export writes to the known
                // path.
                state(page)->setSaveFileChooser([](const QString &) -> QCoro::Task<std::optional<QString>> {
                    co_return lifecycle::filePath(u"export.contextpack.json"_s);
                });
                view(page)->exportButton()->click();
            },
        .requests = {{"POST", "/v1/packs/export"}},
        .shown =
            [pack](QWidget *, pagetest::PageRig &) {
                QFile file(lifecycle::filePath(u"export.contextpack.json"_s));
                // The file must hold the engine's bytes exactly.
                return file.open(QIODevice::ReadOnly) && file.readAll() == pack;
            },
        .notice = u"Exported export.contextpack.json: Pack 2.0.0… · 1 memories, 0 blocks"_s,
        .running = transferShown(u"Exporting pack…"_s),
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                return buttonTellsRefusal(page) && !QFile::exists(lifecycle::filePath(u"export.contextpack.json"_s));
            },
        .refusalNotice = u"Could not export the memory pack: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Lifecycle: import pack"_s,
        .page = app::NavItem::lifecycle,
        .prepare = [pack] { lifecycle::writeFile(lifecycle::filePath(u"import.contextpack.json"_s), pack); },
        .routes =
            [store = std::make_shared<Store>()](test::HttpPeer &peer) {
                store->generated = {};
                lifecycle::serveGenerated(peer, store);
                peer.route("POST", "/v1/import", [store](const HttpRequest &) {
                    // Once answered the store holds only "imported", the id the shown check wants.
                    whenAnswered([store] { store->generated = {{u"imported"_s}}; });
                    return HttpResponse::json(lifecycle::importReport).after(actionLatency());
                });
            },
        .start =
            [state, view](QWidget *page, pagetest::PageRig &) {
                // The open chooser is replaced before the click, so the import reads the file
                // prepare wrote.
                state(page)->setOpenFileChooser(
                    []() -> QCoro::Task<std::optional<QString>> { co_return lifecycle::filePath(u"import.contextpack.json"_s); });
                view(page)->importButton()->click();
            },
        .requests = {{"POST", "/v1/import"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return lifecycle::lists(page, {u"imported"_s}); },
        .notice = u"Imported 1 memories · 0 blocks"_s,
        .running = transferShown(u"Importing…"_s),
        .failed = [](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && lifecycle::lists(page, {}); },
        .refusalNotice = u"Could not import import.contextpack.json: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Lifecycle: restore an older backup"_s,
        .page = app::NavItem::lifecycle,
        .prepare =
            [] {
                // A file with memories and blocks arrays and no pack format, which the notice
                // below calls a legacy backup.
                lifecycle::writeFile(lifecycle::filePath(u"backup.json"_s), R"({"memories":[{"id":"old","content":"kept",
                    "memoryType":"fact","lifecycle":"archived","importance":0.5,"evergreen":false,"tags":[],"space":"user",
                    "createdAt":"2025-01-01T00:00:00Z"}],"blocks":[{"id":"b","name":"notes","kind":"facts","content":"c",
                    "evergreen":false,"position":0,"enabled":true,"createdAt":"x","updatedAt":"y"}]})");
            },
        .routes =
            [store = std::make_shared<Store>()](test::HttpPeer &peer) {
                store->generated = {};
                lifecycle::serveGenerated(peer, store);
                // The memories go in one batch POST and the block by a PUT to its name "notes";
                // the case expects both requests.
                peer.route("POST", "/v1/memories/batch", [store](const HttpRequest &) {
                    // Once answered the store holds only "restored", the id the shown check wants.
                    whenAnswered([store] { store->generated = {{u"restored"_s}}; });
                    return HttpResponse::json(R"({"inserted":1})").after(actionLatency());
                });
                // The block's PUT answers at once with the block as stored.
                peer.route("PUT", "/v1/blocks/notes",
                           HttpResponse::json(R"({"id":"b","name":"notes","kind":"facts","content":"c","evergreen":false,
                               "position":0,"enabled":true,"created_at":"x","updated_at":"y"})"));
            },
        .start =
            [state, view](QWidget *page, pagetest::PageRig &) {
                state(page)->setOpenFileChooser(
                    []() -> QCoro::Task<std::optional<QString>> { co_return lifecycle::filePath(u"backup.json"_s); });
                // The same import button as the pack import; only the chosen file differs.
                view(page)->importButton()->click();
            },
        .requests = {{"POST", "/v1/memories/batch"}, {"PUT", "/v1/blocks/notes"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return lifecycle::lists(page, {u"restored"_s}); },
        .notice = u"Restored 1 memories, 1 blocks (legacy backup — history not preserved)"_s,
        .running = transferShown(u"Importing…"_s),
        .failed = [](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && lifecycle::lists(page, {}); },
        // The first batch was refused: nothing was restored.
        .refusalNotice = u"Could not import backup.json: "_s + engineRefusalWording(),
    });
    return cases;
}

} // namespace olvane::actiontest
