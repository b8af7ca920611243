#pragma once

#include "api/IngestOutbox.h"
#include "api/assistant/ConversationStore.h"
#include "app/dashboard/actions/ActionCase.h"
#include "engine/KeychainStore.h"
#include "model/ConversationFile.h"
#include "pages/assistant/AssistantSettingsPopover.h"
#include "pages/assistant/AssistantState.h"
#include "ui/Modal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

// The assistant page's actions: a send (its grounding reads, the LLM call through the engine's
// gateway and the ingest that teaches the engine the exchange), a pin, the history's changes and
// the LLM settings writes.
namespace olvane::actiontest {

namespace assistantrow {

using namespace Qt::Literals::StringLiterals;

inline QString historyPath()
{
    // The history file the page reads, so the rows write to the place where the page looks.
    return model::ConversationFile::defaultPath();
}

// Two conversations, "kept" in front of "to delete".
inline void writeHistory()
{
    // Removed first, so conversations left by an earlier case do not remain in the store.
    QFile::remove(historyPath());
    api::ConversationStore store(historyPath());
    // The title comes from the conversation's first user turn. "to delete" is written first and
    // "kept" second, and the new conversation row expects the latest in front.
    for (const QString &title : {u"to delete"_s, u"kept"_s})
        store.update(store.newConversation(), {model::ChatTurn::make(u"user"_s, title)});
}

// A memory a reply drew on, not evergreen yet: its chip under the reply has a pin button.
inline model::MemoryUnit teaMemory()
{
    // No evergreen flag is set here, which is why the pin button shows on its chip.
    model::MemoryUnit memory;
    memory.id = u"m-tea"_s;
    memory.content = u"likes tea"_s;
    memory.memoryType = u"semantic"_s;
    memory.space = u"user"_s;
    return memory;
}

// One conversation whose reply drew on the memory.
inline void writeReplyWithSource()
{
    QFile::remove(historyPath());
    api::ConversationStore store(historyPath());
    model::ChatTurn reply = model::ChatTurn::make(u"assistant"_s, u"You like tea."_s);
    // The memory is attached as the reply's source, which is what makes the page draw a chip with
    // a pin button.
    reply.sources = {teaMemory()};
    store.update(store.newConversation(), {model::ChatTurn::make(u"user"_s, u"What do I drink?"_s), reply});
}

// The pin button of the memory's chip under the reply.
inline QWidget *pinButton(QWidget *page)
{
    const auto buttons = page->findChildren<QWidget *>(u"pinButton"_s);
    // Exactly one pin button is required. If there is none, or more than one, the result is null,
    // so the checks fail instead of picking one.
    return buttons.size() == 1 ? buttons.first() : nullptr;
}

inline QStringList titles(const api::ConversationStore &store)
{
    // Titles are kept in the store's order, so comparing lists also checks the order.
    QStringList out;
    for (const model::Conversation &conversation : store.conversations())
        out.append(conversation.title);
    return out;
}

inline pages::AssistantState *state(QWidget *page)
{
    return page->findChild<pages::AssistantState *>();
}

} // namespace assistantrow

inline QList<ActionCase> assistantActions()
{
    using namespace Qt::Literals::StringLiterals;
    using assistantrow::state;
    using test::HttpResponse;

    QList<ActionCase> cases;

    // Only the completions answer waits for actionLatency(). The context and ingest answers come
    // at once, so the user leaves during the LLM call. GET /v1/search is not listed, because GETs
    // may reach the engine without being counted.
    cases.append({
        .name = u"Assistant: send"_s,
        .page = app::NavItem::assistant,
        // No history: the page starts a "New chat", which the question names.
        .prepare = [] { QFile::remove(assistantrow::historyPath()); },
        .routes =
            [](test::HttpPeer &peer) {
                peer.route("GET", "/v1/search", HttpResponse::json(R"({"results":[]})"));
                peer.route("POST", "/v1/context", HttpResponse::json(R"({"context":"the user left early"})"));
                const QJsonObject message{{u"role"_s, u"assistant"_s}, {u"content"_s, u"Noted, even late."_s}};
                const QJsonObject reply{{u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, message}}}}};
                peer.route("POST", "/v1/proxy/chat/completions", [reply](const test::HttpRequest &) {
                    return HttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact)).after(actionLatency());
                });
                peer.route("POST", "/v1/ingest/conversation", HttpResponse::json("{}"));
            },
        .start =
            [](QWidget *page, pagetest::PageRig &rig) {
                rig.api->setLlmProvider(api::LlmProvider::Auto);
                // A new queue file for each run, so no ingest queued by an earlier case is sent
                // again and counted.
                const QString queue = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/row_outbox.json"_s;
                QFile::remove(queue);
                rig.outbox->ingest = new api::IngestOutbox(rig.api.get(), queue, rig.outbox.get());
                state(page)->setInput(u"Remember that I left early"_s);
                state(page)->send();
            },
        .requests = {{"POST", "/v1/context"}, {"POST", "/v1/proxy/chat/completions"}, {"POST", "/v1/ingest/conversation"}},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const auto conversation = state(page)->store()->active();
                // The active conversation must carry the question as its title and hold two turns
                // ending in the reply. It must also equal the one read back from the file, and the
                // page must no longer be sending.
                return conversation && conversation->title == u"Remember that I left early"_s && conversation->turns.size() == 2
                    && conversation->turns.last().content == u"Noted, even late."_s
                    && api::ConversationStore(assistantrow::historyPath()).conversation(conversation->id) == conversation
                    && !state(page)->isSending();
            },
        .running = [](QWidget *page, pagetest::PageRig &) { return state(page)->isSending(); },
        // A gateway that refuses leaves no LLM: the reply says so and answers from memory, which is
        // no failure to tell in the tray.
        .failed =
            [](QWidget *page, pagetest::PageRig &) {
                const auto conversation = state(page)->store()->active();
                return conversation && conversation->turns.size() == 2
                    && conversation->turns.last().content.startsWith(u"I don't have an LLM to reason with right now"_s);
            },
    });

    cases.append({
        .name = u"Assistant: pin a memory"_s,
        .page = app::NavItem::assistant,
        .prepare = assistantrow::writeReplyWithSource,
        .routes = [](test::HttpPeer &peer) { peer.route("POST", "/v1/memories", later(HttpResponse::json(R"({"id":"copy"})"))); },
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->pin(assistantrow::teaMemory()); },
        .requests = {{"POST", "/v1/memories"}},
        // A pin shows nothing on success: what the engine was asked to keep is the result, and the
        // chip's pin button is there to press again.
        .shown =
            [](QWidget *page, pagetest::PageRig &rig) {
                // value(0) yields an empty request when no POST arrived, so the check fails
                // instead of reading past the list. The body must ask for the same content,
                // evergreen, tagged only "pinned".
                const QJsonObject sent = QJsonDocument::fromJson(rig.peer->requests("POST", "/v1/memories").value(0).body).object();
                const QWidget *pin = assistantrow::pinButton(page);
                return sent.value(u"content"_s).toString() == u"likes tea"_s && sent.value(u"evergreen"_s).toBool()
                    && sent.value(u"tags"_s).toArray() == QJsonArray{u"pinned"_s} && state(page)->error().isEmpty() && pin
                    && pin->isEnabled();
            },
        // The chip's pin button waits.
        .running =
            [](QWidget *page, pagetest::PageRig &) {
                const QWidget *pin = assistantrow::pinButton(page);
                return pin && !pin->isEnabled();
            },
        .failed = [](QWidget *page, pagetest::PageRig &) { return tellsRefusal(state(page)->error()); },
        .refusalNotice = u"Could not pin the memory: "_s + engineRefusalWording(),
    });

    cases.append({
        .name = u"Assistant: delete a conversation"_s,
        .page = app::NavItem::assistant,
        .prepare = assistantrow::writeHistory,
        .routes = {},
        .start =
            [](QWidget *page, pagetest::PageRig &) {
                // The conversation is found by title and deleted by its id. The "kept"
                // conversation must remain both in memory and in the file.
                for (const model::Conversation &conversation : state(page)->store()->conversations()) {
                    if (conversation.title == u"to delete"_s)
                        state(page)->deleteConversation(conversation.id);
                }
            },
        .requests = {},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                const QStringList kept{u"kept"_s};
                return assistantrow::titles(*state(page)->store()) == kept
                    && assistantrow::titles(api::ConversationStore(assistantrow::historyPath())) == kept;
            },
        .endsAtOnce = true,
    });

    cases.append({
        .name = u"Assistant: new conversation"_s,
        .page = app::NavItem::assistant,
        .prepare = assistantrow::writeHistory,
        .routes = {},
        .start = [](QWidget *page, pagetest::PageRig &) { state(page)->newConversation(); },
        .requests = {},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                // The new "New chat" comes in front of the two written by writeHistory, both in
                // the page's store and in the file read back.
                const QStringList all{u"New chat"_s, u"kept"_s, u"to delete"_s};
                return assistantrow::titles(*state(page)->store()) == all
                    && assistantrow::titles(api::ConversationStore(assistantrow::historyPath())) == all;
            },
        .endsAtOnce = true,
    });

    cases.append({
        .name = u"Assistant: web search switch"_s,
        .page = app::NavItem::assistant,
        .prepare = [] { engine::KeychainStore::setPref(u"olvane.assistantWebSearchEnabled"_s, u"off"_s); },
        .routes = {},
        .start =
            [](QWidget *page, pagetest::PageRig &rig) {
                // The client is set to OpenAi with web search off before the toggle, so a single
                // toggle must turn it on and store "on" over the "off" written in prepare.
                rig.api->setLlmProvider(api::LlmProvider::OpenAi);
                rig.api->setWebSearchEnabled(false);
                state(page)->toggleWebSearch();
            },
        .requests = {},
        .shown =
            [](QWidget *page, pagetest::PageRig &) {
                return state(page)->webSearchEnabled() && engine::KeychainStore::getPref(u"olvane.assistantWebSearchEnabled"_s) == u"on"_s;
            },
        .endsAtOnce = true,
    });

    cases.append({
        .name = u"Assistant: save LLM settings"_s,
        .page = app::NavItem::assistant,
        .prepare = [] { engine::KeychainStore::setPref(u"olvane.llmModel"_s, u"before"_s); },
        .routes = {},
        .start =
            [](QWidget *page, pagetest::PageRig &rig) {
                state(page)->setShowSettings(true);
                // The last modal item is the settings popover just opened by setShowSettings.
                auto *panel = ui::ZELModalCenter::shared().items().last().content->findChild<pages::AssistantSettingsPopover *>();
                rig.api->setLlmModel(u"row-model"_s);
                panel->save();
                // zelDismiss(panel) returns a callable, which is called at once to close the panel
                // after it has saved "row-model" over "before".
                ui::zelDismiss(panel)();
            },
        .requests = {},
        .shown = [](QWidget *, pagetest::PageRig &) { return engine::KeychainStore::getPref(u"olvane.llmModel"_s) == u"row-model"_s; },
        .endsAtOnce = true,
    });

    return cases;
}

} // namespace olvane::actiontest
