// A send against the HTTP test peer standing in for the engine and for an LLM provider:
// grounding, the LLM call, the memory-only answer, learning through the outbox, and a send
// that stays with its own conversation.

#include "ApiTestSupport.h"
#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "api/assistant/AssistantTurnPipeline.h"
#include "api/assistant/ConversationStore.h"
#include "support/HttpPeer.h"
#include "support/NoFileGrows.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace olvane::api;
using namespace olvane::model;
using olvane::test::HttpPeer;
using olvane::test::HttpRequest;
using olvane::test::HttpResponse;
using olvane::test::NoFileGrows;

namespace {

// Engine routes (search, context, recent memories, ingest) and the gateway all live on the engine
// peer. Only providerPath is served by the second peer, once useDirectProvider points the client
// there.
const QByteArray searchPath = "/v1/search";
const QByteArray contextPath = "/v1/context";
const QByteArray memoriesPath = "/v1/memories";
const QByteArray gatewayPath = "/v1/proxy/chat/completions";
const QByteArray ingestPath = "/v1/ingest/conversation";
const QByteArray providerPath = "/v1/chat/completions";
// First line of the grounding block. Tests check that it is present in the system prompt when a
// block is built, and absent when the gateway grounds the question or the engine is down.
const QString blockHeader = QStringLiteral("# Memory context (cascade-retrieved)");

// Builds a memory in the engine's JSON shape. Content is always "about " plus the id, so a block
// line can be matched back to its id by its suffix. Search hits keep the default type; recent
// memories pass "semantic".
QJsonObject memoryJson(const QString &id, const QString &type = QStringLiteral("fact"))
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("content"), QStringLiteral("about ") + id},
        {QLatin1String("memory_type"), type},
        {QLatin1String("lifecycle"), QLatin1String("activated")},
        {QLatin1String("importance"), 0.5},
        {QLatin1String("evergreen"), false},
        {QLatin1String("tags"), QJsonArray{QLatin1String("t")}},
        {QLatin1String("space"), QLatin1String("user")},
        {QLatin1String("created_at"), QLatin1String("2026-01-02T03:04:05Z")},
    };
}

// Wraps each id as a search result with a fixed score and stage, in the order given. An empty list
// yields an empty results array, which is how serveEngine({}) makes search find nothing.
QByteArray searchReply(const QStringList &ids)
{
    QJsonArray results;
    for (const QString &id : ids) {
        results.append(QJsonObject{{QLatin1String("memory"), memoryJson(id)},
                                   {QLatin1String("score"), 0.9},
                                   {QLatin1String("stage"), QLatin1String("vector")}});
    }
    return QJsonDocument(QJsonObject{{QLatin1String("results"), results}}).toJson(QJsonDocument::Compact);
}

// The recent-memories endpoint answers with a bare JSON array rather than an object with a results
// key.
QByteArray memoriesReply(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(memoryJson(id, QStringLiteral("semantic")));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// An empty string here stands for an engine with no context of its own. The pipeline then builds
// the block from hits and recent memories.
QByteArray contextReply(const QString &context)
{
    return QJsonDocument(QJsonObject{{QLatin1String("context"), context}}).toJson(QJsonDocument::Compact);
}

// One choice holding one assistant message. An empty text is used to check that an empty reply is
// stored as a dash.
QByteArray completionReply(const QString &text)
{
    const QJsonObject message{{QLatin1String("role"), QLatin1String("assistant")},
                              {QLatin1String("content"), text}};
    return QJsonDocument(QJsonObject{{QLatin1String("choices"), QJsonArray{QJsonObject{{QLatin1String("message"), message}}}}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const HttpRequest &request)
{
    // An invalid or non-object body gives an empty object, so field lookups in assertions read as
    // empty strings instead of failing here.
    return QJsonDocument::fromJson(request.body).object();
}

// The (role, content) pairs sent to a chat-completions endpoint, system prompt first.
QStringList sentMessages(const HttpRequest &request)
{
    QStringList out;
    for (const QJsonValue &message : bodyOf(request)[QLatin1String("messages")].toArray())
        out.append(message[QLatin1String("role")].toString() + QLatin1String(": ") + message[QLatin1String("content")].toString());
    return out;
}

// Ids of the memories a turn cites, in stored order, for comparing with the hit lists served by
// the engine.
QStringList sourceIds(const ChatTurn &turn)
{
    QStringList ids;
    for (const MemoryUnit &memory : turn.sources)
        ids.append(memory.id);
    return ids;
}

QString upperId(const QUuid &id)
{
    // Ingest bodies and queued exchanges carry the conversation id in this form: uppercase,
    // without braces.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// init gives each test a fresh temporary folder, two peers, a client, an outbox and a store.
// cleanup tears them down, so no routes, requests or files carry over between tests.
class TestAssistantTurn : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Plays the engine and also answers the gateway path, so a gateway send needs only this peer.
    std::unique_ptr<HttpPeer> m_engine;
    // Plays a direct LLM provider. It is only reached after useDirectProvider.
    std::unique_ptr<HttpPeer> m_provider;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IngestOutbox> m_outbox;
    std::unique_ptr<ConversationStore> m_store;

    // Tests reopen this file with a second ConversationStore to check what a reload would see.
    QString storePath() const { return m_dir->filePath(QStringLiteral("conversations.json")); }

    // An engine that finds the given memories, has no context of its own and takes every ingest.
    void serveEngine(const QStringList &hits, const QStringList &recent = {})
    {
        // Search hits become the reply's sources and the first part of the block.
        m_engine->route("GET", searchPath, HttpResponse::json(searchReply(hits)));
        // Empty context, so the block is assembled from hits and recent memories rather than taken
        // from the engine.
        m_engine->route("POST", contextPath, HttpResponse::json(contextReply(QString())));
        // Recent memories fill the block after the hits.
        m_engine->route("GET", memoriesPath, HttpResponse::json(memoriesReply(recent)));
        // Accepting every ingest keeps the outbox empty unless the engine is unreachable.
        m_engine->route("POST", ingestPath, HttpResponse::json("{}"));
    }

    // The assistant talks to a direct provider (the second peer) instead of the gateway.
    void useDirectProvider()
    {
        m_api->setLlmProvider(LlmProvider::Ollama);
        // The base URL ends in /v1, so the provider's chat call lands on providerPath.
        m_api->setLlmBaseUrl(m_provider->url(QStringLiteral("/v1")).toString());
    }

    // A send in the active conversation (a new one when there is none), as the page starts it.
    std::unique_ptr<AssistantTurnPipeline> startSend()
    {
        // ensureActive runs first so that send can read a valid activeId even when no conversation
        // exists yet.
        m_store->ensureActive();
        return std::make_unique<AssistantTurnPipeline>(RequestContext(m_api.get()), m_store.get(), m_outbox.get());
    }

    AssistantTurnPipeline::Outcome send(const QString &text)
    {
        const auto pipeline = startSend();
        // waitFor runs the event loop until the coroutine finishes, letting the peers answer
        // meanwhile.
        return QCoro::waitFor(pipeline->send(m_store->activeId(), text, m_api->llmSettings()));
    }

    // Reads the last turn of the active conversation. It is only meaningful after a send has
    // stored its reply there.
    ChatTurn storedReply() const { return m_store->conversation(m_store->activeId())->turns.last(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_engine = std::make_unique<HttpPeer>();
        m_provider = std::make_unique<HttpPeer>();
        m_api = std::make_unique<ApiClient>();
        m_api->setBaseUrl(m_engine->baseUrl().toString());
        // The outbox file sits in the temporary folder, so queued exchanges from one test never
        // reach another.
        m_outbox = std::make_unique<IngestOutbox>(m_api.get(), m_dir->filePath(QStringLiteral("ingest_outbox.json")));
        m_store = std::make_unique<ConversationStore>(storePath());
    }

    void cleanup()
    {
        // Reverse of creation order: the outbox holds the client's pointer and is destroyed before
        // it, and the folder goes last, after everything that writes into it.
        m_store.reset();
        m_outbox.reset();
        m_api.reset();
        m_provider.reset();
        m_engine.reset();
        m_dir.reset();
    }

    void engineUpThroughTheGateway()
    {
        // Four hits are served, but the stored reply below cites only the first three.
        serveEngine({QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")});
        m_engine->route("POST", gatewayPath, HttpResponse::json(completionReply(QStringLiteral("<think>x</think>Tea."))));

        // Padding and the trailing newline are trimmed before anything is sent or stored; every
        // later check sees the bare question.
        const AssistantTurnPipeline::Outcome outcome = send(QStringLiteral("  What do I drink?\n"));

        const HttpRequest search = m_engine->requests("GET", searchPath).value(0);
        QCOMPARE(search.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("What do I drink?"));
        // The search asks for four results.
        QCOMPARE(search.query().queryItemValue(QStringLiteral("top_k")), QStringLiteral("4"));
        QCOMPARE(bodyOf(m_engine->requests("POST", contextPath).value(0))[QLatin1String("input")].toString(),
                 QStringLiteral("What do I drink?"));
        // Recent memories are requested six at a time from the user space, even on the gateway
        // path.
        QCOMPARE(m_engine->requests("GET", memoriesPath).value(0).target, QByteArray("/v1/memories?limit=6&space=user"));

        // The gateway grounds the question itself: no memory block travels with it.
        const QStringList sent = sentMessages(m_engine->requests("POST", gatewayPath).value(0));
        // Only a system prompt and the user message are sent: a new conversation has no history.
        QCOMPARE(sent.size(), 2);
        QVERIFY(!sent.first().contains(blockHeader));
        QCOMPARE(sent.last(), QStringLiteral("user: What do I drink?"));

        const Conversation stored = *m_store->active();
        QCOMPARE(stored.title, QStringLiteral("What do I drink?"));
        QCOMPARE(stored.turns.size(), 2);
        QCOMPARE(stored.turns.first().content, QStringLiteral("What do I drink?"));
        const ChatTurn reply = stored.turns.last();
        QCOMPARE(reply.role, QStringLiteral("assistant"));
        // The reply is stored exactly as received, think tags included.
        QCOMPARE(reply.content, QStringLiteral("<think>x</think>Tea."));
        QVERIFY(!reply.isStreaming);
        QCOMPARE(sourceIds(reply), (QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")}));
        // A plain question gets no memory note, even though the exchange is still ingested below.
        QVERIFY(!reply.memoryNote);

        const QJsonObject ingest = bodyOf(m_engine->requests("POST", ingestPath).value(0));
        QCOMPARE(ingest[QLatin1String("user_message")].toString(), QStringLiteral("What do I drink?"));
        QCOMPARE(ingest[QLatin1String("assistant_response")].toString(), QStringLiteral("<think>x</think>Tea."));
        QCOMPARE(ingest[QLatin1String("session_id")].toString(), upperId(stored.id));
        // Zero pending means the engine took the ingest directly and nothing was queued.
        QCOMPARE(m_outbox->pendingCount(), 0);

        QVERIFY(outcome.error.isEmpty());
        QVERIFY(!outcome.failed);
        // What the page reloads after the send is what the file holds.
        QCOMPARE(ConversationStore(storePath()).conversations(), m_store->conversations());
    }

    void groundingBlock_data()
    {
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QStringList>("blockIds"); // memories in the block, in order
        QTest::addColumn<bool>("hasBlock");

        const auto ids = [](const char *prefix, int count) {
            QStringList out;
            for (int i = 1; i <= count; ++i)
                out.append(QLatin1String(prefix) + QString::number(i));
            return out;
        };
        // Trace: hits h1..h4 come first. From recent, h2 is already listed and the second r1
        // repeats, so only r1 and r2 are added, giving six block lines.
        QTest::newRow("hits and new recent ones, repeats once")
            << ids("h", 4) << QString()
            << QStringList{QStringLiteral("h2"), QStringLiteral("r1"), QStringLiteral("r1"), QStringLiteral("r2")}
            << (ids("h", 4) << QStringLiteral("r1") << QStringLiteral("r2")) << true;
        // Four hits plus eight recent memories are cut to ten block lines: h1..h4 then r1..r6.
        QTest::newRow("at most ten") << ids("h", 4) << QString() << ids("r", 8) << (ids("h", 4) + ids("r", 6))
                                     << true;
        // With no hits the sources are empty, yet recent memories alone still produce a block.
        QTest::newRow("only recent") << QStringList() << QString() << ids("r", 2) << ids("r", 2) << true;
        // With nothing found at all there is no block, so the optional stays empty.
        QTest::newRow("nothing at all") << QStringList() << QString() << QStringList() << QStringList() << false;
    }

    void groundingBlock()
    {
        QFETCH(QStringList, hits);
        QFETCH(QString, context);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, blockIds);
        QFETCH(bool, hasBlock);
        serveEngine(hits, recent);

        // fetchGrounding is called on its own, without a store or a conversation.
        const Grounding grounding = testing::run(AssistantTurnPipeline::fetchGrounding(RequestContext(m_api.get()), QStringLiteral("q")));
        QStringList sources;
        for (const MemoryUnit &memory : grounding.sources)
            sources.append(memory.id);
        // Grounding sources are exactly the search hits in order; recent memories never become
        // sources.
        QCOMPARE(sources, hits);
        QCOMPARE(bool(grounding.block), hasBlock);
        if (!hasBlock)
            return;
        const QStringList lines = grounding.block->split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), blockHeader);
        // One header line plus one line per block memory, with no trailing empty line.
        QCOMPARE(lines.size(), blockIds.size() + 1);
        for (qsizetype i = 0; i < blockIds.size(); ++i)
            QVERIFY2(lines.at(i + 1).endsWith(QLatin1String(") about ") + blockIds.at(i)), qPrintable(lines.at(i + 1)));
    }

    void directProviderGetsTheBlockOrTheEngineContext()
    {
        serveEngine({QStringLiteral("h1")});
        useDirectProvider();
        m_provider->route("POST", providerPath, HttpResponse::json(completionReply(QStringLiteral("ok"))));

        send(QStringLiteral("first"));
        const QString system = sentMessages(m_provider->lastRequest()).first();
        // A direct provider gets the block at the end of the system prompt, numbered from one.
        QVERIFY(system.endsWith(blockHeader + QLatin1String("\n[1] (fact, user) about h1")));
        // One recent-memories fetch for the first send.
        QCOMPARE(m_engine->requests("GET", memoriesPath).size(), 1);

        // A non-empty engine context is the block as it is; no recent memories are fetched.
        m_engine->route("POST", contextPath, HttpResponse::json(contextReply(QStringLiteral("ENGINE CONTEXT\nline"))));
        send(QStringLiteral("second"));
        // A non-empty engine context is appended after "MEMORY:" unchanged, in place of a built
        // block.
        QVERIFY(sentMessages(m_provider->lastRequest()).first().endsWith(QLatin1String("MEMORY:\nENGINE CONTEXT\nline")));
        // The count is still one, so the second send fetched no recent memories.
        QCOMPARE(m_engine->requests("GET", memoriesPath).size(), 1);
        // Sources still come from search, whichever block was used.
        QCOMPARE(sourceIds(storedReply()), QStringList{QStringLiteral("h1")});
    }

    void historyLeavesOutEmptyTurnsAndEmptyReplyIsADash()
    {
        serveEngine({});
        useDirectProvider();
        m_store->newConversation();
        QList<ChatTurn> earlier{ChatTurn::make(QStringLiteral("user"), QStringLiteral("earlier")),
                                ChatTurn::make(QStringLiteral("assistant"), QString())};
        // Earlier history: a user turn followed by an empty assistant turn.
        m_store->update(earlier);
        m_provider->route("POST", providerPath, HttpResponse::json(completionReply(QString())));

        send(QStringLiteral("now"));
        // mid(1) skips the system prompt. The empty assistant turn is left out, so two user
        // messages end up adjacent.
        QCOMPARE(sentMessages(m_provider->lastRequest()).mid(1),
                 (QStringList{QStringLiteral("user: earlier"), QStringLiteral("user: now")}));
        // An empty completion is stored as a dash rather than an empty turn.
        QCOMPARE(storedReply().content, QStringLiteral("—"));
        // The two earlier turns plus the new user turn and reply.
        QCOMPARE(m_store->active()->turns.size(), 4);
    }

    void llmFailures_data()
    {
        QTest::addColumn<bool>("gateway"); // false: a direct provider that fails
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("learned");

        // Lists three memories even in the row that serves four, matching the three-source limit
        // seen on success.
        const QString memoryOnly = QStringLiteral("Here's what I have in memory about that:\n• about h1\n• about h2\n• about h3");
        QTest::newRow("no LLM reachable, memories found")
            << true << QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")}
            << memoryOnly << AssistantTurnPipeline::noLlmError << true;
        // With no hits, the expected reply is whatever synthesiseFallback yields for an empty
        // list.
        QTest::newRow("no LLM reachable, nothing found")
            << true << QStringList() << AssistantTurnPipeline::synthesiseFallback({})
            << AssistantTurnPipeline::noLlmError << true;
        // The provider's HTTP status and body appear in the error, behind the "LLM call failed: "
        // prefix.
        QTest::newRow("provider error")
            << false << QStringList{QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3")} << memoryOnly
            << QStringLiteral("LLM call failed: HTTP 500: model exploded") << false;
    }

    void llmFailures()
    {
        QFETCH(bool, gateway);
        QFETCH(QStringList, hits);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        QFETCH(bool, learned);
        serveEngine(hits);
        if (gateway) {
            // A 503 from the gateway counts as no LLM reachable. The memory-only answer is stored
            // and the exchange is still learned.
            m_engine->route("POST", gatewayPath, HttpResponse::text("unavailable", 503));
        } else {
            useDirectProvider();
            // A direct provider's 500 is a failed call: the memory-only answer is stored, but
            // nothing is ingested.
            m_provider->route("POST", providerPath, HttpResponse::text("model exploded", 500));
        }

        const AssistantTurnPipeline::Outcome outcome = send(QStringLiteral("Remember that I like tea"));
        QCOMPARE(outcome.error, error);
        // In these rows, failed is set exactly when the exchange was not learned.
        QCOMPARE(outcome.failed, !learned);
        QCOMPARE(storedReply().content, reply);
        QVERIFY(!storedReply().isStreaming);
        QCOMPARE(m_engine->requests("POST", ingestPath).size(), learned ? 1 : 0);
        // Nothing is queued in any row: the engine either took the ingest or was never sent one.
        QCOMPARE(m_outbox->pendingCount(), 0);
        // A note only when the exchange went somewhere.
        QCOMPARE(bool(storedReply().memoryNote), learned);
    }

    void rememberNoteSaysWhereTheExchangeIs()
    {
        // Engine up: taken at once.
        serveEngine({});
        m_engine->route("POST", gatewayPath, HttpResponse::json(completionReply(QStringLiteral("Noted."))));
        send(QStringLiteral("Remember that I prefer dark mode"));
        // The note quotes the text after "Remember that" and says the exchange was saved.
        QCOMPARE(storedReply().memoryNote, std::optional<QString>(QStringLiteral("Saved to memory permanently · “I prefer dark mode”")));
        QCOMPARE(m_outbox->pendingCount(), 0);
    }

    void engineDownQueuesTheExchange()
    {
        // Nothing answers at the engine's address; the LLM is a direct provider that works.
        m_api->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(olvane::test::freeLocalPort()));
        useDirectProvider();
        m_provider->route("POST", providerPath, HttpResponse::json(completionReply(QStringLiteral("Noted."))));

        // A Spanish remember phrase is recognised too; the note quotes only what follows it.
        const AssistantTurnPipeline::Outcome outcome = send(QStringLiteral("Recuérdame que compre leche"));
        const ChatTurn reply = storedReply();
        QCOMPARE(reply.content, QStringLiteral("Noted."));
        // With search unreachable, the reply has no sources and the provider gets no block.
        QVERIFY(reply.sources.isEmpty());
        QCOMPARE(reply.memoryNote,
                 std::optional<QString>(QStringLiteral("Will be saved to memory when the server is reachable · “compre leche”")));
        QVERIFY(!sentMessages(m_provider->lastRequest()).first().contains(blockHeader));
        // An unreachable engine is not an error for the send; the reply still arrived from the
        // provider.
        QVERIFY(outcome.error.isEmpty());

        // The exchange waits in the outbox, keyed to the active conversation's id in uppercase.
        QCOMPARE(m_outbox->pendingCount(), 1);
        const PendingIngest queued = m_outbox->pending().first();
        QCOMPARE(queued.userMessage, QStringLiteral("Recuérdame que compre leche"));
        QCOMPARE(queued.assistantResponse, QStringLiteral("Noted."));
        QCOMPARE(queued.sessionId, upperId(m_store->activeId()));
    }

    void blankInputDoesNothing()
    {
        serveEngine({});
        // accepts rejects input that is only whitespace and takes anything with one visible
        // character.
        QVERIFY(!AssistantTurnPipeline::accepts(QStringLiteral(" \n\t ")));
        QVERIFY(AssistantTurnPipeline::accepts(QStringLiteral(" a\n")));
        // Even a blank send makes startSend ensure an active conversation, but nothing is
        // requested or stored.
        send(QStringLiteral(" \n\t "));
        QCOMPARE(m_engine->requestCount(), 0);
        QVERIFY(m_store->active()->turns.isEmpty());
    }

    void sendStaysWithItsConversation_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("select another") << QStringLiteral("select");
        QTest::newRow("start a new chat") << QStringLiteral("new");
        QTest::newRow("delete it") << QStringLiteral("delete");
    }

    void sendStaysWithItsConversation()
    {
        QFETCH(QString, meanwhile);
        serveEngine({QStringLiteral("h1")});
        // The 150 ms delay keeps the reply pending long enough to change the store while the send
        // waits.
        m_engine->route("POST", gatewayPath,
                        HttpResponse::json(completionReply(QStringLiteral("late reply"))).after(std::chrono::milliseconds(150)));

        const QUuid other = m_store->newConversation();
        // The other conversation gets a turn, so the comparison below would catch any write that
        // strays into it.
        m_store->update(QList<ChatTurn>{ChatTurn::make(QStringLiteral("user"), QStringLiteral("other chat"))});
        const Conversation otherBefore = *m_store->active();
        // The started conversation is new, empty and active when the send begins.
        const QUuid started = m_store->newConversation();

        const auto pipeline = startSend();
        QCoro::Task<AssistantTurnPipeline::Outcome> task =
            pipeline->send(started, QStringLiteral("Remember that the car is blue"), m_api->llmSettings());
        QCOMPARE(pipeline->conversationId(), started);
        // Four requests mean grounding is done and the gateway call is in flight.
        QVERIFY(m_engine->waitForRequests(4)); // search, context, recent, gateway
        // While waiting, the pipeline's own turns end in a streaming placeholder that already
        // carries the sources.
        QCOMPARE(pipeline->turns().last().isStreaming, true);
        QCOMPARE(sourceIds(pipeline->turns().last()), QStringList{QStringLiteral("h1")});

        QUuid fresh;
        if (meanwhile == QLatin1String("select"))
            m_store->setActiveId(other);
        else if (meanwhile == QLatin1String("new"))
            fresh = m_store->newConversation();
        else
            m_store->deleteConversation(started);
        // Records the selection after the change; the late reply must not move it.
        const QUuid shownAfter = m_store->activeId();
        QCoro::waitFor(std::move(task));

        QCOMPARE(m_store->activeId(), shownAfter);
        QCOMPARE(*m_store->conversation(other), otherBefore);
        if (!fresh.isNull())
            QVERIFY(m_store->conversation(fresh)->turns.isEmpty());
        // Even after the conversation is deleted, the exchange is ingested under the id the send
        // started with.
        QCOMPARE(bodyOf(m_engine->requests("POST", ingestPath).value(0))[QLatin1String("session_id")].toString(),
                 upperId(started));
        if (meanwhile == QLatin1String("delete")) {
            // A deleted conversation is not brought back.
            QVERIFY(!m_store->conversation(started));
            return;
        }
        // Select and new cases: the conversation holds the user turn and the late reply, both
        // stored there.
        const Conversation sent = *m_store->conversation(started);
        QCOMPARE(sent.turns.size(), 2);
        QCOMPARE(sent.turns.last().content, QStringLiteral("late reply"));
        QCOMPARE(sent.turns.last().memoryNote,
                 std::optional<QString>(QStringLiteral("Saved to memory permanently · “the car is blue”")));
        // The conversation that received the reply is first in the list, even ahead of one created
        // later.
        QCOMPARE(m_store->conversations().first().id, started);
    }

    // The page that started the send is left while the LLM thinks: the reply still lands in its
    // conversation on disk and the exchange is learned; the empty reply is never stored.
    void pageGoneMidSend()
    {
        serveEngine({QStringLiteral("h1")});
        m_engine->route("POST", gatewayPath,
                        HttpResponse::json(completionReply(QStringLiteral("late"))).after(std::chrono::milliseconds(150)));
        const QUuid other = m_store->newConversation();
        const QUuid started = m_store->newConversation();
        const auto pipeline = startSend();
        QCoro::Task<AssistantTurnPipeline::Outcome> task =
            pipeline->send(started, QStringLiteral("Remember that I left"), m_api->llmSettings());
        QVERIFY(m_engine->waitForRequests(4));
        // Read from a second store on the same file: the user turn is already on disk while the
        // reply is pending.
        const QList<ChatTurn> waiting = ConversationStore(storePath()).conversation(started)->turns;
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().content, QStringLiteral("Remember that I left"));
        // Destroying the page's store simulates leaving the page mid-send.
        m_store.reset();

        const AssistantTurnPipeline::Outcome outcome = QCoro::waitFor(std::move(task));
        QVERIFY(outcome.error.isEmpty());
        // historyError is empty because the reply was written to the file without the page's
        // store.
        QVERIFY(outcome.historyError.isEmpty());
        const ConversationStore reopened(storePath());
        QCOMPARE(reopened.conversations().first().id, started);
        const QList<ChatTurn> turns = reopened.conversation(started)->turns;
        QCOMPARE(turns.size(), 2);
        QCOMPARE(turns.last().content, QStringLiteral("late"));
        QCOMPARE(sourceIds(turns.last()), QStringList{QStringLiteral("h1")});
        QCOMPARE(turns.last().memoryNote, std::optional<QString>(QStringLiteral("Saved to memory permanently · “I left”")));
        // The other conversation is untouched on disk.
        QVERIFY(reopened.conversation(other)->turns.isEmpty());
        QCOMPARE(bodyOf(m_engine->requests("POST", ingestPath).value(0))[QLatin1String("assistant_response")].toString(),
                 QStringLiteral("late"));
    }

    // Without the page's store the send reports what kept its turns out of the history.
    void pageGoneAndTheHistoryCannotBeWritten_data()
    {
        // true: no write may grow a file; false: a folder replaces the store's file.
        QTest::addColumn<bool>("diskFull"); // else a folder took the file's place
        QTest::newRow("disk full") << true;
        QTest::newRow("file unusable") << false;
    }

    void pageGoneAndTheHistoryCannotBeWritten()
    {
        QFETCH(bool, diskFull);
        serveEngine({});
        m_engine->route("POST", gatewayPath,
                        HttpResponse::json(completionReply(QStringLiteral("late"))).after(std::chrono::milliseconds(100)));
        const auto pipeline = startSend();
        QCoro::Task<AssistantTurnPipeline::Outcome> task =
            pipeline->send(m_store->activeId(), QStringLiteral("hello"), m_api->llmSettings());
        QVERIFY(m_engine->waitForRequests(4));
        m_store.reset();
        // Held in an optional so the restriction ends right after the send, before the asserts and
        // cleanup.
        std::optional<NoFileGrows> full;
        if (diskFull) {
            full.emplace(16);
        } else {
            QVERIFY(QFile::remove(storePath()));
            // A folder with the store's file name makes every write of the history fail.
            QVERIFY(QDir().mkdir(storePath()));
        }
        const AssistantTurnPipeline::Outcome outcome = QCoro::waitFor(std::move(task));
        full.reset();
        // The history error names the store's path, so the message shows which file could not be
        // written.
        QVERIFY2(outcome.historyError.contains(storePath()), qPrintable(outcome.historyError));
        // The LLM call itself succeeded, so the send error stays empty; history failures are
        // reported only in historyError.
        QVERIFY(outcome.error.isEmpty());
    }

    void pin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << 200 << QString();
        QTest::newRow("refused") << 500 << QStringLiteral("HTTP 500: nope");
    }

    void pin()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        // A 200 answers with an empty object; any other status answers with plain text that
        // becomes the error description.
        m_engine->route("POST", memoriesPath, HttpResponse::text(status == 200 ? "{}" : "nope", status));
        MemoryUnit memory;
        memory.id = QStringLiteral("m1");
        memory.content = QStringLiteral("likes tea");
        memory.memoryType = QStringLiteral("semantic");
        memory.space = QStringLiteral("user");
        memory.tags = {QStringLiteral("pinned"), QStringLiteral("drinks")};

        const ApiResult<void> saved = QCoro::waitFor(AssistantTurnPipeline::pin(RequestContext(m_api.get()), memory));
        const QJsonObject body = bodyOf(m_engine->lastRequest());
        QCOMPARE(body[QLatin1String("content")].toString(), QStringLiteral("likes tea"));
        QCOMPARE(body[QLatin1String("memory_type")].toString(), QStringLiteral("semantic"));
        QCOMPARE(body[QLatin1String("space")].toString(), QStringLiteral("user"));
        QCOMPARE(body[QLatin1String("tags")].toArray(),
                 (QJsonArray{QLatin1String("pinned"), QLatin1String("pinned"), QLatin1String("drinks")}));
        // A pinned memory is sent as evergreen.
        QCOMPARE(body[QLatin1String("evergreen")], QJsonValue(true));
        // A failure's description is "HTTP <status>: <body>"; success leaves the compared string
        // empty.
        QCOMPARE(saved ? QString() : saved.error().description(), error);
    }
};

// A GUI-less main still runs the event loop that the peers and the coroutines need.
QTEST_GUILESS_MAIN(TestAssistantTurn)
#include "tst_assistantturn.moc"
