/*
 * Defines the write actions of the memories and memory-blocks pages as ActionCase rows, and the
 * HTTP test engines that answer them. MemoriesEngine and BlocksEngine hold lists that each action
 * changes only once its delayed answer has been given, so a later GET reflects the write. Each
 * row's lambdas reach into the page state through memoriesOf and blocksOf, open or reuse detail
 * panels, editors and sheets, and wait with eventually for reloads to settle. memoriesActions
 * shares one engine of each kind across all rows; serve resets its list, so every row starts from
 * the same data.
 */
#pragma once

#include "app/dashboard/actions/ActionCase.h"
#include "pages/memories/BlockFixtures.h"
#include "pages/memories/MemoriesView.h"
#include "pages/memories/MemoryBlockEditorView.h"
#include "pages/memories/MemoryBlocksView.h"
#include "pages/memories/MemoryDetailView.h"
#include "pages/memories/MemoryFixtures.h"
#include "pages/memories/NewBlockSheet.h"
#include "pages/memories/NewMemorySheet.h"
#include "ui/AsyncButton.h"
#include "ui/Modal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

#include <coroutine>
#include <memory>

// The memory browser's actions: the memories page, its detail panel and new-memory sheet, the
// memory blocks page, its editor and new-block sheet. (The entities page only reads.)
namespace olvane::actiontest {

namespace memoriesrows {

using namespace Qt::Literals::StringLiterals;
using test::HttpRequest;
using test::HttpResponse;

// An engine that keeps what the actions did and lists it to the next read; writes answer late.
struct MemoriesEngine {
    // The engine's current list; the GET route reads it on every request, so a reload after a
    // finished write sees that write.
    QList<memorytest::Memory> memories;

    void serve(test::HttpPeer &peer)
    {
        // Reset on every serve, so a row never sees memories left by an earlier row that shares
        // this engine.
        memories = memorytest::numbered(3);
        peer.route("GET", "/v1/memories", [this](const HttpRequest &) { return HttpResponse::json(memorytest::listJson(memories)); });
        // The author lookup always answers with an empty map.
        peer.route("POST", "/v1/memories/authors/lookup", HttpResponse::json(R"({"authors":{}})"));
        // Any request the two routes do not match comes here.
        peer.setFallback([this](const HttpRequest &request) { return answer(request); });
    }

    // Sorts unmatched requests into fixed reads, creates, and writes on one memory; each write is
    // applied only once its delayed answer is given.
    HttpResponse answer(const HttpRequest &request)
    {
        const QString path = QString::fromUtf8(request.path());
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Audit reads and the pack export are reads with fixed bodies and no delay; the pack body
        // is the exact bytes the export-pack row expects to find in its file.
        if (request.method == "GET" && path.startsWith(u"/v1/audit/"_s))
            return HttpResponse::json("[]");
        if (request.method == "POST" && path == u"/v1/packs/export"_s)
            return HttpResponse::json(R"({"format":"contextpack"})");
        if (request.method == "POST" && path == u"/v1/memories"_s) {
            // Every create gets the id "new", so a second create before a reload would list two
            // memories with that id.
            memorytest::Memory created(u"new"_s);
            created.content = body.value(u"content"_s).toString();
            // The append waits until the response is answered, so a list read during the latency
            // still shows the old memories.
            whenAnswered([this, created] { memories.append(created); });
            return HttpResponse::json("{}").after(actionLatency());
        }
        // Section 3 of "/v1/memories/m0/tags" is "m0", because section 0 is the empty text before
        // the leading slash; a plain "/v1/memories/m0" gives the same id.
        const QString id = path.section(u'/', 3, 3);
        // An unknown id gets a 404 before the method is checked.
        if (!find(id))
            return HttpResponse::text("no such memory", 404);
        const bool tagging = request.method == "POST" && path.endsWith(u"/tags"_s);
        // Only DELETE, PUT, or POST on ".../tags" count as writes; anything else on a known memory
        // is a 400.
        if (request.method != "DELETE" && request.method != "PUT" && !tagging)
            return HttpResponse::text("unexpected", 400);
        // The method and body are captured by value, because the request is gone by the time this
        // runs.
        whenAnswered([this, id, method = request.method, body] {
            // The memory is looked up again here, because the list may have changed between the
            // request and its answer.
            memorytest::Memory *found = find(id);
            if (method == "DELETE")
                memories.removeIf([&id](const auto &m) { return m.id == id; });
            else if (method == "PUT")
                found->content = body.value(u"content"_s).toString();
            else
                found->tags.append(body.value(u"tag"_s).toString());
        });
        // This same body answers deletes, edits and tag adds alike.
        return HttpResponse::json(R"({"added":true})").after(actionLatency());
    }

    // Returns a pointer into the list, so it stays valid only until the list is next changed.
    memorytest::Memory *find(const QString &id)
    {
        const auto found = std::find_if(memories.begin(), memories.end(), [&id](const auto &m) { return m.id == id; });
        return found == memories.end() ? nullptr : &*found;
    }
};

// An engine of memory blocks, kept the same way.
struct BlocksEngine {
    // The blocks the engine holds; like the memories, a write changes them only once its answer
    // has been given.
    QList<model::MemoryBlock> blocks;

    // The caller chooses the starting blocks: the canonical set for most rows, or none for the
    // seed row.
    void serve(test::HttpPeer &peer, QList<model::MemoryBlock> initial)
    {
        blocks = std::move(initial);
        peer.route("GET", "/v1/blocks", [this](const HttpRequest &) { return HttpResponse::json(blocktest::listJson(blocks)); });
        peer.route("POST", "/v1/blocks/seed", [this](const HttpRequest &) {
            // Seeding replaces the whole list with the canonical blocks rather than merging them,
            // and it does so only after the answer.
            whenAnswered([this] { blocks = blocktest::canonicalBlocks(); });
            return HttpResponse::json(R"({"created":4})").after(actionLatency());
        });
        peer.setFallback([this](const HttpRequest &request) { return answer(request); });
    }

    HttpResponse answer(const HttpRequest &request)
    {
        // Takes everything after "/v1/blocks/" and percent-decodes it, so a name holding a slash
        // or a space matches the stored name.
        const QString name = QUrl::fromPercentEncoding(request.path().mid(QByteArray("/v1/blocks/").size()));
        const auto found = std::find_if(blocks.begin(), blocks.end(), [&name](const auto &b) { return b.name == name; });
        // A DELETE of an unknown name is not handled here; it falls through to the 400 below.
        if (request.method == "DELETE" && found != blocks.end()) {
            whenAnswered([this, name] { blocks.removeIf([&name](const auto &b) { return b.name == name; }); });
            return HttpResponse::json("{}").after(actionLatency());
        }
        if (request.method != "PUT")
            return HttpResponse::text("unexpected", 400);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // PUT both updates and creates. It starts from the stored block, or from a new one built
        // with the current block count; for "notes" over the 4 canonical blocks that call is
        // block("notes", 4).
        model::MemoryBlock stored = found != blocks.end() ? *found : blocktest::block(name, qint64(blocks.size()));
        stored.content = body.value(u"content"_s).toString();
        stored.kind = body.value(u"kind"_s).toString();
        // A body without "enabled" reads as false, so that field is always overwritten.
        stored.enabled = body.value(u"enabled"_s).toBool();
        // The name is searched again when the answer is given, so two PUTs to one new name end as
        // one block, not two.
        whenAnswered([this, stored] {
            const auto kept = std::find_if(blocks.begin(), blocks.end(), [&stored](const auto &b) { return b.name == stored.name; });
            if (kept != blocks.end())
                *kept = stored;
            else
                blocks.append(stored);
        });
        // The answer carries the block as it will be stored once the write has been applied.
        return HttpResponse::json(blocktest::json(stored)).after(actionLatency());
    }
};

// The page must be a MemoriesView: on any other widget the cast gives null, and it is
// dereferenced.
inline pages::MemoriesState *memoriesOf(QWidget *page)
{
    return qobject_cast<pages::MemoriesView *>(page)->state();
}

// Same rule: the page must be a MemoryBlocksView.
inline pages::MemoryBlocksState *blocksOf(QWidget *page)
{
    return qobject_cast<pages::MemoryBlocksView *>(page)->state();
}

// Waits for the page to show what the condition asks (a reload may still run).
template <typename Condition>
bool eventually(Condition condition)
{
    // qWaitFor keeps processing events while it polls, so pending replies and reloads can land; it
    // gives up with false after 5000 ms.
    return QTest::qWaitFor(condition, 5000);
}

// The ids in display order, which the "delete selected" row compares to one exact list.
inline QStringList displayedIds(pages::MemoriesState *state)
{
    QStringList ids;
    for (const auto &memory : state->displayItems())
        ids.append(memory.id);
    return ids;
}

// Null when the page does not currently display that id, whether it is filtered out, deleted, or
// not yet loaded.
inline const model::MemoryUnit *displayed(pages::MemoriesState *state, const QString &id)
{
    for (const auto &memory : state->displayItems()) {
        if (memory.id == id)
            return &memory;
    }
    return nullptr;
}

inline const model::MemoryBlock *listed(pages::MemoryBlocksState *state, const QString &name)
{
    for (const auto &block : state->blocks()) {
        if (block.name == name)
            return &block;
    }
    return nullptr;
}

// The memories page lists the memory as wanted (once a reload that may still run has ended).
inline auto memoryShown(QString id, std::function<bool(const model::MemoryUnit &)> wanted)
{
    // id and wanted are copied into the check, which outlives this call; the inner lambda may
    // capture by reference only because eventually finishes within the check.
    return [id, wanted](QWidget *page, pagetest::PageRig &) {
        return eventually([&] {
            const auto *memory = displayed(memoriesOf(page), id);
            return memory && wanted(*memory);
        });
    };
}

// The block counterpart of memoryShown, matching by name on the blocks page.
inline auto blockShown(QString name, std::function<bool(const model::MemoryBlock &)> wanted)
{
    return [name, wanted](QWidget *page, pagetest::PageRig &) {
        return eventually([&] {
            const auto *block = listed(blocksOf(page), name);
            return block && wanted(*block);
        });
    };
}

// Where the exports write: a folder of the test's temporary home.
inline QString exportPath(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Creates the folder if it is missing, so the export's file open does not fail on a fresh
    // home.
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// A save dialog the row answers when it chooses: start() resumes it, so the file write starts
// (and is still running) before start() returns.
struct HeldAnswer {
    // The path the suspended chooser will return once it is resumed.
    QString path;
    // Null until the chooser has suspended; the export-pack row polls it to learn the dialog is
    // up.
    std::coroutine_handle<> waiting;
};

struct HeldAnswerAwaiter {
    std::shared_ptr<HeldAnswer> answer;

    // Never ready, so awaiting this always suspends until someone resumes the stored handle.
    bool await_ready() const { return false; }
    // Returns void, so the coroutine stays suspended; only the handle is kept, and nothing resumes
    // it from here.
    void await_suspend(std::coroutine_handle<> handle) const { answer->waiting = handle; }
    // The path read at resume time, so a path changed before resuming is the one used.
    std::optional<QString> await_resume() const { return answer->path; }
};

inline ui::SaveFileChooser heldChooser(std::shared_ptr<HeldAnswer> answer)
{
    // The file name the page proposes is ignored.
    return [answer](const QString &) -> QCoro::Task<std::optional<QString>> {
        // The shared pointer is copied into a local of the coroutine frame, so the held answer
        // outlives the chooser lambda object while the frame waits.
        const HeldAnswerAwaiter awaiter{answer};
        co_return co_await awaiter;
    };
}

// The detail panel of that memory: the one up, or one opened from the list.
inline pages::MemoryDetailView *detailOn(QWidget *page, const QString &id)
{
    // A detail panel already up is reused only if it shows the same id; another memory's panel
    // leads to selecting from the list.
    auto *panel = topPanel<pages::MemoryDetailView>();
    if (panel && panel->state()->memory().id == id)
        return panel;
    const model::MemoryUnit *memory = displayed(memoriesOf(page), id);
    if (!memory)
        return nullptr;
    // Selecting a listed memory is relied on to raise its detail panel; the result is whatever
    // detail panel is then on top, and may be null.
    memoriesOf(page)->setSelected(*memory);
    return topPanel<pages::MemoryDetailView>();
}

inline pages::MemoryBlockEditorView *editorOn(QWidget *page, const QString &name)
{
    // The same reuse-or-select rule as detailOn, for the block editor.
    auto *panel = topPanel<pages::MemoryBlockEditorView>();
    if (panel && panel->state()->block().name == name)
        return panel;
    const model::MemoryBlock *block = listed(blocksOf(page), name);
    if (!block)
        return nullptr;
    blocksOf(page)->setSelected(*block);
    return topPanel<pages::MemoryBlockEditorView>();
}

// The sheet up, or one opened from the page.
inline pages::NewMemorySheet *newMemorySheet(QWidget *page)
{
    if (auto *sheet = topPanel<pages::NewMemorySheet>())
        return sheet;
    // Calling this twice without closing gives the same sheet, because the open one is found
    // first.
    qobject_cast<pages::MemoriesView *>(page)->openNewMemorySheet();
    return topPanel<pages::NewMemorySheet>();
}

inline pages::NewBlockSheet *newBlockSheet(QWidget *page)
{
    if (auto *sheet = topPanel<pages::NewBlockSheet>())
        return sheet;
    // As for memories: a sheet already up is reused.
    qobject_cast<pages::MemoryBlocksView *>(page)->openNewBlockSheet();
    return topPanel<pages::NewBlockSheet>();
}

} // namespace memoriesrows

inline QList<ActionCase> memoriesActions()
{
    using namespace memoriesrows;
    using namespace Qt::Literals::StringLiterals;

    // One engine of each kind is shared by every row through these pointers; serve resets each
    // one's list, so rows do not depend on their order.
    auto memories = std::make_shared<MemoriesEngine>();
    auto blocks = std::make_shared<BlocksEngine>();
    const auto serveMemories = [memories](test::HttpPeer &peer) { memories->serve(peer); };
    const auto serveCanonicalBlocks = [blocks](test::HttpPeer &peer) { blocks->serve(peer, blocktest::canonicalBlocks()); };
    // Needs at least two displayed memories; with the three served it picks m1, away from the m0
    // that the rows act on.
    const auto pickAnotherMemory = [](QWidget *page) {
        auto *state = memoriesOf(page);
        state->setSelected(state->displayItems().at(1));
    };
    // Dereferences the result of listed, so it relies on a block named "persona" being listed.
    const auto pickAnotherBlock = [](QWidget *page) {
        auto *state = blocksOf(page);
        state->setSelected(*listed(state, u"persona"_s));
    };
    const auto withoutMemory = [](const QString &id) {
        return [id](QWidget *page, pagetest::PageRig &) {
            // Also requires no load in progress, so a list read before the delete's reload
            // finished cannot pass as gone.
            return eventually([&] { return !displayed(memoriesOf(page), id) && !memoriesOf(page)->loadInProgress(); });
        };
    };
    // The page says why, and still lists what the engine kept.
    const auto bannerRefuses = [](QStringList kept) {
        // This check does not poll: it looks once at the banner and at each kept id.
        return [kept](QWidget *page, pagetest::PageRig &) {
            pages::MemoriesState *state = memoriesOf(page);
            return tellsRefusal(state->bannerMessage())
                && std::all_of(kept.cbegin(), kept.cend(), [state](const QString &id) { return displayed(state, id); });
        };
    };
    const auto detailShows = [](std::function<bool(const pages::MemoryDetailState &)> test) {
        return [test](QWidget *page, pagetest::PageRig &) {
            // Every detail check looks at m0's panel, opening it from the list if needed.
            const pages::MemoryDetailView *detail = detailOn(page, u"m0"_s);
            return detail && test(*detail->state());
        };
    };
    const auto editorShows = [](std::function<bool(const pages::MemoryBlockEditorState &)> test) {
        return [test](QWidget *page, pagetest::PageRig &) {
            // Every editor check looks at the "facts" block.
            const pages::MemoryBlockEditorView *editor = editorOn(page, u"facts"_s);
            return editor && test(*editor->state());
        };
    };

    QList<ActionCase> cases;

    // The memory's detail shows the delete running; the page reloads when it ended.
    cases.append({
        .name = u"Memories: delete"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // Item 0 of the three served memories is m0, which the expected DELETE names.
                auto *state = memoriesOf(page);
                state->requestDelete(state->displayItems().at(0));
                // The delete is two steps; the request is sent only once it is confirmed.
                state->confirmDelete();
            },
        .requests = {{"DELETE", "/v1/memories/m0"}},
        .shown = withoutMemory(u"m0"_s),
        .running = detailShows([](const pages::MemoryDetailState &detail) { return detail.deleting(); }),
        .failed = bannerRefuses({u"m0"_s}),
        .refusalNotice = u"Could not delete memory m0: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Memories: delete selected"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                auto *state = memoriesOf(page);
                // Selection mode must be on before toggling; then m0 and m1 are checked.
                state->setSelectionMode(true);
                state->toggleCheck(state->displayItems().at(0));
                state->toggleCheck(state->displayItems().at(1));
                // Two DELETEs are sent; with both applied, m2 alone is left, as shown below
                // expects.
                state->deleteSelected();
            },
        .requests = {{"DELETE", "/v1/memories/m0"}, {"DELETE", "/v1/memories/m1"}},
        .shown = [](QWidget *page,
                    pagetest::PageRig &) { return eventually([&] { return displayedIds(memoriesOf(page)) == QStringList{u"m2"_s}; }); },
        .notice = u"Deleted 2 memories."_s,
        .running = [](QWidget *page, pagetest::PageRig &) { return memoriesOf(page)->bulkBusy(); },
        .failed = bannerRefuses({u"m0"_s, u"m1"_s}),
        .refusalNotice = u"Could not delete 2 of 2 memories: "_s + engineRefusalWording(),
    });

    // A file written on a pool thread: over before a page could be opened again.
    cases.append({
        .name = u"Memories: export JSON"_s,
        .page = app::NavItem::memories,
        .prepare = [] { QFile::remove(exportPath(u"olvane-memories.json"_s)); },
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The prepare step removes this file first, so shown cannot pass on a file left
                // over from an earlier run.
                const QString path = exportPath(u"olvane-memories.json"_s);
                auto *state = memoriesOf(page);
                // The chooser returns the path at once, so the write starts without waiting on a
                // dialog.
                state->setSaveFileChooser([path](const QString &) -> QCoro::Task<std::optional<QString>> { co_return path; });
                state->exportMemories(false);
            },
        .requests = {},
        .shown =
            [](QWidget *, pagetest::PageRig &) {
                QFile file(exportPath(u"olvane-memories.json"_s));
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                const QJsonArray exported = QJsonDocument::fromJson(file.readAll()).array();
                // All three served memories are written, in list order, so the third entry is m2.
                return exported.size() == 3 && exported.at(2).toObject().value(u"id"_s).toString() == u"m2"_s;
            },
        .endsSoon = true,
    });

    // The pack is built (a read), then the dialog asks where the file goes: only writing it is the action.
    cases.append({
        .name = u"Memories: export pack"_s,
        .page = app::NavItem::memories,
        .prepare = [] { QFile::remove(exportPath(u"seleccion.contextpack.json"_s)); },
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The held answer stays shared between this row and the suspended chooser.
                auto answer = std::make_shared<HeldAnswer>();
                answer->path = exportPath(u"seleccion.contextpack.json"_s);
                auto *state = memoriesOf(page);
                state->setSaveFileChooser(heldChooser(answer));
                state->exportPack();
                // Waits until the pack POST has been answered and the chooser has suspended, which
                // is the point the dialog would be up.
                QTRY_VERIFY(answer->waiting);
                // Resuming here starts the file write inside start, which the row's comment above
                // needs.
                answer->waiting.resume();
            },
        .requests = {},
        .shown =
            [](QWidget *, pagetest::PageRig &) {
                QFile file(exportPath(u"seleccion.contextpack.json"_s));
                // The file must hold exactly the engine's pack body, byte for byte.
                return file.open(QIODevice::ReadOnly) && file.readAll() == R"({"format":"contextpack"})";
            },
        .endsSoon = true,
        .postReads = {{"POST", "/v1/packs/export"}},
    });

    cases.append({
        .name = u"Memory detail: save"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // startEditing comes first, so the draft is set on a panel that is in edit mode.
                auto *detail = detailOn(page, u"m0"_s);
                detail->state()->startEditing();
                detail->state()->setDraft(u"edited"_s);
                detail->state()->save();
            },
        .requests = {{"PUT", "/v1/memories/m0"}},
        .shown = memoryShown(u"m0"_s, [](const model::MemoryUnit &memory) { return memory.content == u"edited"_s; }),
        .pickAnotherRow = pickAnotherMemory,
        .running = detailShows([](const pages::MemoryDetailState &detail) { return detail.saving(); }),
        .failed = detailShows([](const pages::MemoryDetailState &detail) {
            // A refused save must leave the panel editing with the typed text still in the draft.
            return tellsRefusal(detail.saveError()) && detail.editing() && detail.draft() == u"edited"_s;
        }),
        // The text typed is kept for the panel opened again.
        .keptAfterFailure =
            detailShows([](const pages::MemoryDetailState &detail) { return detail.editing() && detail.draft() == u"edited"_s; }),
        .refusalNotice =
            u"Could not save memory m0: "_s + engineRefusalWording() + u". Your text is kept: open the memory again to retry."_s,
    });

    cases.append({
        .name = u"Memory detail: mark as fine-tune example"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start = [](QWidget *page, pagetest::PageRig &) { asyncButton(detailOn(page, u"m0"_s), u"Mark as fine-tune example"_s)->click(); },
        .requests = {{"POST", "/v1/memories/m0/tags"}},
        .shown = memoryShown(u"m0"_s, [](const model::MemoryUnit &memory) { return memory.tags.contains(u"finetune_candidate"_s); }),
        .pickAnotherRow = pickAnotherMemory,
        .running = detailShows([](const pages::MemoryDetailState &detail) { return detail.marking(); }),
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                // A refusal must show on the button and leave the memory unmarked.
                pages::MemoryDetailView *detail = detailOn(page, u"m0"_s);
                return detail && buttonTellsRefusal(detail) && !detail->state()->isMarked();
            },
        .refusalNotice = u"Could not mark memory m0 as a fine-tune example: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Memory detail: delete"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start = [](QWidget *page, pagetest::PageRig &) { detailOn(page, u"m0"_s)->state()->deleteMemory(); },
        .requests = {{"DELETE", "/v1/memories/m0"}},
        .shown = withoutMemory(u"m0"_s),
        .pickAnotherRow = pickAnotherMemory,
        .running = detailShows([](const pages::MemoryDetailState &detail) { return detail.deleting(); }),
        .failed = detailShows([](const pages::MemoryDetailState &detail) { return tellsRefusal(detail.deleteError()); }),
        .refusalNotice = u"Could not delete memory m0: "_s + engineRefusalWording(),
    });

    // A sheet opened while the save runs waits for it.
    cases.append({
        .name = u"New memory: save"_s,
        .page = app::NavItem::memories,
        .routes = serveMemories,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // Opens the sheet, or reuses the one already up.
                auto *sheet = newMemorySheet(page);
                sheet->contentEditor()->setPlainText(u"A new memory"_s);
                sheet->saveButton()->click();
            },
        .requests = {{"POST", "/v1/memories"}},
        .shown = memoryShown(u"new"_s, [](const model::MemoryUnit &memory) { return memory.content == u"A new memory"_s; }),
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // Reaching the sheet again and typing other text must not enable its save button
                // while the first save runs.
                auto *sheet = newMemorySheet(page);
                sheet->contentEditor()->setPlainText(u"Another memory"_s);
                return !sheet->saveButton()->isEnabled();
            },
        .failed =
            [](QWidget *, pagetest::PageRig &) {
                // Reads only the sheet already on top, without opening one, so it sees the sheet
                // that tried to save.
                auto *sheet = topPanel<pages::NewMemorySheet>();
                return sheet && buttonTellsRefusal(sheet) && sheet->contentEditor()->toPlainText() == u"A new memory"_s;
            },
        .keptAfterFailure = [](QWidget *page,
                               pagetest::PageRig &) { return newMemorySheet(page)->contentEditor()->toPlainText() == u"A new memory"_s; },
        .refusalNotice =
            u"Could not save the new memory: "_s + engineRefusalWording() + u". Your text is kept: open New Memory again to retry."_s,
    });

    // Starts with no blocks, so after seeding, the canonical count of 4 shows the seed took
    // effect.
    cases.append({
        .name = u"Memory blocks: seed"_s,
        .page = app::NavItem::blocks,
        .routes = [blocks](test::HttpPeer &peer) { blocks->serve(peer, {}); },
        .start = [](QWidget *page, pagetest::PageRig &) { asyncButton(page, u"Seed canonical blocks"_s)->click(); },
        .requests = {{"POST", "/v1/blocks/seed"}},
        .shown = [](QWidget *page, pagetest::PageRig &) { return eventually([&] { return blocksOf(page)->blocks().size() == 4; }); },
        .running = [](QWidget *page, pagetest::PageRig &) { return !asyncButton(page, u"Seed canonical blocks"_s)->isEnabled(); },
        .failed = [](QWidget *page, pagetest::PageRig &) { return buttonTellsRefusal(page) && blocksOf(page)->blocks().isEmpty(); },
        .refusalNotice = u"Could not seed the canonical blocks: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Block editor: save"_s,
        .page = app::NavItem::blocks,
        .routes = serveCanonicalBlocks,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The draft is set through the state, and the save goes through the button as a
                // user would.
                auto *editor = editorOn(page, u"facts"_s);
                editor->state()->setDraft(u"edited"_s);
                editor->saveButton()->click();
            },
        .requests = {{"PUT", "/v1/blocks/facts"}},
        .shown = blockShown(u"facts"_s, [](const model::MemoryBlock &block) { return block.content == u"edited"_s; }),
        .pickAnotherRow = pickAnotherBlock,
        .running = editorShows([](const pages::MemoryBlockEditorState &editor) { return editor.saving(); }),
        .failed = editorShows(
            [](const pages::MemoryBlockEditorState &editor) { return tellsRefusal(editor.saveError()) && editor.draft() == u"edited"_s; }),
        .keptAfterFailure = editorShows([](const pages::MemoryBlockEditorState &editor) { return editor.draft() == u"edited"_s; }),
        .refusalNotice = u"Could not save memory block facts: "_s + engineRefusalWording(),
    });

    // Deleting "facts" from the 4 canonical blocks leaves 3, which shown checks along with its
    // absence.
    cases.append({
        .name = u"Block editor: delete"_s,
        .page = app::NavItem::blocks,
        .routes = serveCanonicalBlocks,
        .start = [](QWidget *page, pagetest::PageRig &) { editorOn(page, u"facts"_s)->state()->deleteBlock(); },
        .requests = {{"DELETE", "/v1/blocks/facts"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                return eventually([&] { return blocksOf(page)->blocks().size() == 3 && !listed(blocksOf(page), u"facts"_s); });
            },
        .pickAnotherRow = pickAnotherBlock,
        .running = editorShows([](const pages::MemoryBlockEditorState &editor) { return editor.deleting(); }),
        .failed = editorShows([](const pages::MemoryBlockEditorState &editor) { return tellsRefusal(editor.deleteError()); }),
        .refusalNotice = u"Could not delete memory block facts: "_s + engineRefusalWording(),
    });

    // A sheet opened while the block is created, given the same name, waits for it.
    cases.append({
        .name = u"New block: create"_s,
        .page = app::NavItem::blocks,
        .routes = serveCanonicalBlocks,
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // "notes" is not a canonical name, so the PUT takes the engine's create branch and
                // the block is appended.
                auto *sheet = newBlockSheet(page);
                sheet->nameField()->setText(u"notes"_s);
                sheet->createButton()->click();
            },
        .requests = {{"PUT", "/v1/blocks/notes"}},
        .shown = [](QWidget *page,
                    pagetest::PageRig &) { return eventually([&] { return listed(blocksOf(page), u"notes"_s) != nullptr; }); },
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                // A second sheet given the same name must stay in its creating state with its
                // button disabled until the first create ends.
                auto *sheet = newBlockSheet(page);
                sheet->nameField()->setText(u"notes"_s);
                return sheet->state()->creating() && !sheet->createButton()->isEnabled();
            },
        .failed =
            [](QWidget *, pagetest::PageRig &) {
                // Like the new-memory row, this reads only the sheet still on top, without opening
                // another.
                auto *sheet = topPanel<pages::NewBlockSheet>();
                return sheet && tellsRefusal(sheet->state()->error());
            },
        .refusalNotice = u"Could not create memory block notes: "_s + engineRefusalWording(),
    });

    // The rows run on the memories page first and the blocks page after, in the order appended.
    return cases;
}

} // namespace olvane::actiontest
