// The assistant page against the HTTP peer standing in for the engine and for an LLM provider:
// what a user sees on a first visit, while typing, sending and failing, and when switching
// or starting conversations.

#include "api/ApiClient.h"
#include "api/IngestOutbox.h"
#include "api/assistant/AssistantTurnPipeline.h"
#include "api/assistant/ConversationStore.h"
#include "engine/KeychainStore.h"
#include "pages/PageFakes.h"
#include "pages/assistant/AssistantControls.h"
#include "pages/assistant/AssistantSettingsPopover.h"
#include "pages/assistant/AssistantState.h"
#include "pages/assistant/AssistantView.h"
#include "pages/assistant/ChatInputField.h"
#include "pages/assistant/ChatRow.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/ConversationView.h"
#include "pages/assistant/VoiceRecorder.h"
#include "pages/environment/EngineAdapters.h"
#include "support/HttpPeer.h"
#include "support/TestSupport.h"
#include "ui/Buttons.h"
#include "ui/Swatch.h"
#include "ui/UiResources.h"
#include "ui/ZelLabel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvane;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using pages::AssistantState;
using pages::AssistantView;
using test::HttpPeer;
using test::HttpResponse;

namespace {

// Drives the assistant page against two local HTTP peers: the rig's peer answers as the engine
// (search, context, memories, ingest), and m_provider answers as an OpenAI-style LLM at
// providerPath. Each test opens a fresh AssistantView over an AssistantState whose history file
// and ingest outbox live in a per-test temporary folder, then acts through widgets or the state
// and checks both the widgets and the requests each peer received. serve() must run before a send
// so that both peers have routes and the client points at m_provider. The JSON helpers build the
// replies those routes return.
const QByteArray providerPath = "/v1/chat/completions";

// Builds one memory object by filling the id into a JSON template and parsing it; for id "m1" the
// content is "remembered m1", which later tests compare against.
QJsonObject memoryJson(const QString &id, bool evergreen = false)
{
    // %1 is the id in both places it appears, and %2 is the bare JSON literal true or false, so
    // the evergreen field parses as a boolean.
    return QJsonDocument::fromJson(QStringLiteral(R"({"id":"%1","content":"remembered %1","memory_type":"fact","lifecycle":"active",)"
                                                  R"("importance":0.5,"evergreen":%2,"tags":[],"space":"user",)"
                                                  R"("created_at":"2026-01-02T03:04:05Z"})")
                                       .arg(id, evergreen ? QStringLiteral("true") : QStringLiteral("false"))
                                       .toUtf8())
        .object();
}

// Builds a search reply with `hits` results named m0, m1, … each scored 0.9; for 2 hits the reply
// holds m0 (evergreen) and m1 (not evergreen).
QByteArray searchReply(int hits)
{
    QJsonArray results;
    for (int i = 0; i < hits; ++i) {
        QJsonObject hit;
        // Only the first hit is evergreen, which is why a reply grounded on 2 memories shows one
        // evergreen mark and exactly one pin button.
        hit.insert(QStringLiteral("memory"), memoryJson(QStringLiteral("m%1").arg(i), i == 0));
        hit.insert(QStringLiteral("score"), 0.9);
        hit.insert(QStringLiteral("stage"), QStringLiteral("vector"));
        results.append(hit);
    }
    QJsonObject reply;
    reply.insert(QStringLiteral("results"), results);
    // Compact JSON, the body served by the engine's GET /v1/search route.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Wraps text as a chat-completions body,
// {"choices":[{"message":{"role":"assistant","content":text}}]}, the shape the OpenAI provider
// path reads back.
QByteArray completion(const QString &text)
{
    QJsonObject message;
    message.insert(QStringLiteral("role"), QStringLiteral("assistant"));
    message.insert(QStringLiteral("content"), text);
    QJsonObject choice;
    choice.insert(QStringLiteral("message"), message);
    QJsonObject reply;
    reply.insert(QStringLiteral("choices"), QJsonArray{choice});
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

bool shown(const QWidget *widget)
{
    // Null-safe, and checks visibility relative to the widget's own top-level window, so a widget
    // counts as shown when it and all its ancestors up to that window are visible.
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

// Test fixture: init() builds fresh peers, outbox and temporary folder for every test function,
// cleanup() drops the view, and openPage() builds the page over them.
class AssistantPageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Replaced in each init(): holds the engine peer, the API client, the actions recorder and the
    // base page environment.
    std::unique_ptr<pagetest::PageRig> m_rig;
    // Stands in for the LLM provider; serve() points the client's base URL at it.
    std::unique_ptr<HttpPeer> m_provider;
    // Ingest queue persisted to outbox.json inside m_dir, built over the rig's API client.
    std::unique_ptr<api::IngestOutbox> m_queue;
    // Adapter handed to the page environment in place of the rig's own outbox.
    std::unique_ptr<pages::EngineOutbox> m_outbox;
    // Per-test folder for conversations.json and outbox.json; the screenshots test replaces it on
    // each pass to start from an empty history.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Replacing or resetting it drops the page while its state's in-flight sends may still be
    // running, which the "page was left" tests rely on.
    std::unique_ptr<AssistantView> m_view;

    // Copies the rig's environment and swaps in m_outbox, so ingests from this page go through the
    // queue stored in m_dir.
    pages::PageEnvironment environment() const
    {
        pages::PageEnvironment env = m_rig->env();
        env.outbox = m_outbox.get();
        return env;
    }

    // Each call builds a new state over the same conversations.json, so a page opened a second
    // time in one test sees what the first page stored.
    AssistantView *openPage()
    {
        auto *state = new AssistantState(environment(), m_dir->filePath(QStringLiteral("conversations.json")));
        m_view = std::make_unique<AssistantView>(state, nullptr);
        // 900×700 is the default size; tests that need the chat to overflow and scroll shrink the
        // height to 360 afterwards.
        m_view->resize(900, 700);
        m_view->show();
        // Lets the page finish its first layout and queued events before a test inspects it.
        pagetest::settle();
        return m_view.get();
    }

    AssistantState *state() const { return m_view->state(); }

    // The engine finds `hits` memories and takes every exchange; the LLM is a direct provider.
    void serve(int hits, const HttpResponse &reply)
    {
        HttpPeer &engine = *m_rig->peer;
        engine.route("GET", "/v1/search", HttpResponse::json(searchReply(hits)));
        engine.route("POST", "/v1/context", HttpResponse::json(R"({"context":""})"));
        engine.route("GET", "/v1/memories", HttpResponse::json("[]"));
        engine.route("POST", "/v1/ingest/conversation", HttpResponse::json("{}"));
        engine.route("POST", "/v1/memories", HttpResponse::json(QJsonDocument(memoryJson(QStringLiteral("pinned"))).toJson()));
        // An OpenAI provider with key "sk-test" and base URL "<peer>/v1" sends its completion
        // request to providerPath on m_provider; tests override these afterwards to try other
        // providers.
        m_rig->api->setLlmProvider(api::LlmProvider::OpenAi);
        m_rig->api->setLlmApiKey(QStringLiteral("sk-test"));
        m_rig->api->setLlmBaseUrl(m_provider->url(QStringLiteral("/v1")).toString());
        m_provider->route("POST", providerPath, reply);
    }

    // Focuses and selects all first, so the typed text replaces whatever the field held instead of
    // being appended to it.
    void type(const QString &text)
    {
        m_view->input()->setFocus();
        m_view->input()->selectAll();
        QTest::keyClicks(m_view->input(), text);
    }

    // Null when the conversation has no rows yet; otherwise the newest row, which after a send is
    // the reply row.
    pages::ChatRow *lastRow() const
    {
        auto *conversation = m_view->conversation();
        return conversation->rowCount() ? conversation->rowAt(conversation->rowCount() - 1) : nullptr;
    }

    // False whenever the content fits (maximum is 0), so the tests that check scrolling resize the
    // page to 360 pixels high to force an overflow.
    bool scrolledToEnd() const
    {
        QScrollBar *bar = m_view->chatScroll()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }

private Q_SLOTS:
    // Points the user folders at m_home for the whole run, so saved preferences and keychain
    // values land in a temporary folder.
    void initTestCase()
    {
        test::useTemporaryUserFolders(m_home.path());
        ui::initResources();
    }

    void init()
    {
        m_rig = std::make_unique<pagetest::PageRig>();
        m_provider = std::make_unique<HttpPeer>();
        m_dir = std::make_unique<QTemporaryDir>();
        // The queue's API client is the rig's client of this test, so ingests reach this test's
        // engine peer.
        m_queue = std::make_unique<api::IngestOutbox>(m_rig->api.get(), m_dir->filePath(QStringLiteral("outbox.json")));
        m_outbox = std::make_unique<pages::EngineOutbox>(m_queue.get());
    }

    void cleanup()
    {
        // Drops the page before the next init() replaces the peers and folder it was built over.
        m_view.reset();
        pagetest::settle();
    }

    // A first visit with no history file creates exactly one conversation titled "New chat", makes
    // it active and shows the welcome, the suggestion chips and a 44-pixel input with no error.
    void firstVisitStartsANewChatWithTheWelcome()
    {
        AssistantView *view = openPage();
        const auto &conversations = state()->store()->conversations();
        QCOMPARE(conversations.size(), 1);
        QCOMPARE(conversations.first().title, QStringLiteral("New chat"));
        QCOMPARE(state()->store()->activeId(), conversations.first().id);
        QVERIFY(shown(view->welcome()));
        QStringList chips;
        for (auto *chip : view->suggestionChips())
            chips.append(chip->text());
        QCOMPARE(chips, AssistantState::suggestions);
        QVERIFY(!shown(view->errorLine()));
        QCOMPARE(view->input()->height(), 44);
    }

    void aChipReplacesTheInputAndSendsNothing()
    {
        AssistantView *view = openPage();
        type(QStringLiteral("something else"));
        // Chip index 2 is "Summarise our recent decisions"; clicking it overwrites "something
        // else" rather than appending to it.
        QTest::mouseClick(view->suggestionChips().at(2), Qt::LeftButton);
        QCOMPARE(state()->input(), QStringLiteral("Summarise our recent decisions"));
        QCOMPARE(view->input()->text(), QStringLiteral("Summarise our recent decisions"));
        pagetest::settle();
        // Zero engine requests after settling proves the chip fills the input but does not send.
        QCOMPARE(m_rig->peer->requestCount(), 0);
        QCOMPARE(view->conversation()->rowCount(), 0);
    }

    void sendButtonFollowsTheInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("enabled");
        // Blank input made of spaces and tabs keeps the button disabled, while "line breaks only"
        // enables it: the button and the send itself use different rules, which the branch below
        // checks.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces and tabs") << QStringLiteral("  \t ") << false;
        QTest::newRow("line breaks only") << QStringLiteral("\n\n") << true;
        QTest::newRow("text") << QStringLiteral(" hi ") << true;
    }

    void sendButtonFollowsTheInput()
    {
        QFETCH(QString, input);
        QFETCH(bool, enabled);
        AssistantView *view = openPage();
        state()->setInput(input);
        QCOMPARE(view->sendButton()->isEnabled(), enabled);
        // Only for the enabled-but-blank case: clicking must leave the input untouched, add no
        // rows and reach neither peer.
        if (enabled && input.trimmed().isEmpty()) {
            // Enabled, yet sending line breaks does nothing and keeps them.
            QTest::mouseClick(view->sendButton(), Qt::LeftButton);
            pagetest::settle();
            QCOMPARE(state()->input(), input);
            QCOMPARE(view->conversation()->rowCount(), 0);
            QCOMPARE(m_rig->peer->requestCount(), 0);
        }
    }

    void statusLineAndDot_data()
    {
        QTest::addColumn<api::LlmProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("green");
        using P = api::LlmProvider;
        // Each row is provider, API key, admin token, expected header text and whether the dot is
        // green; the dot is green only when some credential lets the chosen provider answer.
        QTest::newRow("auto") << P::Auto << QString() << QString() << u"Memory · auto (proxy)"_s << false;
        QTest::newRow("auto, admin token") << P::Auto << QString() << u"tok"_s << u"Memory · auto (proxy)"_s << true;
        QTest::newRow("auto, key") << P::Auto << u"k"_s << QString() << u"Memory · auto (proxy → key)"_s << true;
        // An admin token does not help a direct provider: OpenAI without a key stays yellow with
        // "key missing".
        QTest::newRow("openai") << P::OpenAi << QString() << u"tok"_s << u"OpenAI · key missing"_s << false;
        // A key of two blanks counts as present for the header, which shows "Memory + OpenAI" with
        // a green dot.
        QTest::newRow("openai, key of blanks") << P::OpenAi << u"  "_s << QString() << u"Memory + OpenAI"_s << true;
        QTest::newRow("anthropic") << P::Anthropic << QString() << QString() << u"Anthropic · key missing"_s << false;
        QTest::newRow("anthropic, key") << P::Anthropic << u"k"_s << QString() << u"Memory + Anthropic"_s << true;
        // Ollama needs neither key nor token and is green on its own.
        QTest::newRow("ollama") << P::Ollama << QString() << QString() << u"Memory + Ollama (local)"_s << true;
    }

    void statusLineAndDot()
    {
        QFETCH(api::LlmProvider, provider);
        QFETCH(QString, key);
        QFETCH(QString, token);
        QFETCH(QString, line);
        QFETCH(bool, green);
        AssistantView *view = openPage();
        // Changed while the page is shown: the header follows the client.
        m_rig->api->setLlmProvider(provider);
        m_rig->api->setLlmApiKey(key);
        m_rig->api->setAdminToken(token);
        QCOMPARE(view->statusText()->text(), line);
        // The dot colour is compared against the two theme constants directly, so a change of
        // either constant changes what this test expects.
        QCOMPARE(view->statusDot()->colour(), green ? ui::ZEL::okGreenDot : ui::ZEL::warnYellow);
    }

    void webSearchToggleOnlyForDirectProvidersAndSavedAtOnce()
    {
        AssistantView *view = openPage();
        pages::WebSearchToggle *toggle = view->webSearchToggle();
        m_rig->api->setWebSearchEnabled(false);
        // The toggle stays hidden for the proxy (Auto) and the local Ollama provider.
        for (auto provider : {api::LlmProvider::Auto, api::LlmProvider::Ollama}) {
            m_rig->api->setLlmProvider(provider);
            QVERIFY(!shown(toggle));
        }
        m_rig->api->setLlmProvider(api::LlmProvider::Anthropic);
        QVERIFY(shown(toggle));
        QCOMPARE(toggle->toolTip(), QStringLiteral("Enable web search for this chat"));
        // Measured while off, so the wider size hint after the click shows the "Web" label was
        // added beside the icon.
        const int offWidth = toggle->sizeHint().width();

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(m_rig->api->webSearchEnabled());
        QVERIFY(toggle->isOn());
        QVERIFY2(toggle->sizeHint().width() > offWidth, "the \"Web\" label shows beside the globe");
        QCOMPARE(toggle->toolTip(), QStringLiteral("Web search on — the model can search the web (native Anthropic tool)"));
        // The click alone stores the preference as "on", with no separate save step.
        QCOMPARE(engine::KeychainStore::getPref(QStringLiteral("olvane.assistantWebSearchEnabled")), QStringLiteral("on"));
        m_rig->api->setLlmProvider(api::LlmProvider::OpenAi);
        // Switching provider while the toggle is on rewrites its tooltip to name the provider's
        // own tool.
        QCOMPARE(toggle->toolTip(), QStringLiteral("Web search on — the model can search the web (native OpenAI tool)"));
    }

    void aSendShowsThinkingThenSourcesThenTheReply()
    {
        // The completion arrives 400 ms late, which gives the sources time to appear while the
        // thinking indicator is still up.
        serve(3, HttpResponse::json(completion(QStringLiteral("**Tea**, mostly."))).after(400ms));
        AssistantView *view = openPage();
        m_view->resize(900, 360);
        type(QStringLiteral("What do I drink?"));
        QTest::keyClick(view->input(), Qt::Key_Return);
        QCOMPARE(state()->input(), QString());
        QCOMPARE(view->input()->text(), QString());
        // Two rows right after Return: the user's question and a placeholder reply row carrying
        // the indicator.
        QCOMPARE(view->conversation()->rowCount(), 2);
        QVERIFY(!shown(view->welcome()));
        QVERIFY(view->conversation()->rowAt(0)->isUserRow());
        pages::ChatRow *reply = lastRow();
        QVERIFY(shown(reply->indicator()));
        QVERIFY(!shown(reply->copyButton()));
        // Holds when the send button is disabled or the input is empty; the input was cleared two
        // lines up, so either way it passes.
        QVERIFY(!view->sendButton()->isEnabled() || state()->input().isEmpty());

        // Sources come from the engine search before the LLM answers: three hits give the header
        // "3 memories grounding this reply" and three content widgets, while the indicator stays
        // shown.
        QTRY_VERIFY(shown(reply->sources()));
        QCOMPARE(reply->sources()->headerText(), QStringLiteral("3 memories grounding this reply"));
        QCOMPARE(reply->sources()->findChildren<QWidget *>(QStringLiteral("sourceContent")).size(), 3);
        QVERIFY(shown(reply->indicator()));

        QTRY_VERIFY(!state()->isSending());
        QCOMPARE(lastRow(), reply);
        QVERIFY(!shown(reply->indicator()));
        QVERIFY(shown(reply->reply()));
        // The markdown **Tea** is rendered as <b>Tea</b> in the reply label.
        QVERIFY(reply->reply()->text().contains(QStringLiteral("<b>Tea</b>")));
        QVERIFY(shown(reply->copyButton()));
        QVERIFY(!shown(view->errorLine()));
        // The reply arrived in its own row: no row was rebuilt for it.
        QCOMPARE(view->conversation()->rowsBuilt(), 2);
        QTRY_VERIFY(scrolledToEnd());
    }

    // A send asks the LLM with the provider, model, key and web-search switch of the moment the
    // user sent: changes while its question is grounded are for the next send.
    void aSendKeepsTheSettingsOfItsMoment()
    {
        serve(0, HttpResponse::json(completion(QStringLiteral("ok"))));
        // Delaying search by 200 ms opens a window after the send started and before the LLM call,
        // in which the handler below changes every setting.
        m_rig->peer->route("GET", "/v1/search", HttpResponse::json(searchReply(0)).after(200ms));
        m_rig->api->setLlmModel(QStringLiteral("model-at-send"));
        m_rig->api->setWebSearchEnabled(false);
        openPage();
        // Fires when the engine receives the search request, that is, during grounding, and
        // switches provider, model, key and web search at that moment.
        connect(m_rig->peer.get(), &HttpPeer::requestReceived, this, [this](const test::HttpRequest &request) {
            if (request.path() != "/v1/search")
                return;
            m_rig->api->setLlmProvider(api::LlmProvider::Anthropic);
            m_rig->api->setLlmModel(QStringLiteral("model-later"));
            m_rig->api->setLlmApiKey(QStringLiteral("sk-later"));
            m_rig->api->setWebSearchEnabled(true);
        });
        state()->setInput(QStringLiteral("hello"));
        QCoro::waitFor(state()->send());
        // Confirms the change did reach the client, so the checks below show the send ignored it.
        QCOMPARE(m_rig->api->llmModel(), QStringLiteral("model-later"));
        const QList<test::HttpRequest> asked = m_provider->requests();
        // One request at the OpenAI path, carrying the first model and "Bearer sk-test", means the
        // send kept the provider, model and key it started with.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().path(), providerPath);
        QCOMPARE(QJsonDocument::fromJson(asked.first().body).object().value(QStringLiteral("model")).toString(),
                 QStringLiteral("model-at-send"));
        QCOMPARE(asked.first().header("Authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(lastRow()->turn().content, QStringLiteral("ok"));
    }

    // What is typed in the settings panel and not saved is not what a send uses; once saved it is.
    void aSendUsesSavedSettingsOnly()
    {
        serve(0, HttpResponse::json(completion(QStringLiteral("ok"))));
        m_rig->api->setLlmModel(QStringLiteral("saved-model"));
        openPage();
        // A settings panel built over the same client and actions; typing into it changes only the
        // panel until save() is called.
        pages::AssistantSettingsPopover panel(m_rig->api.get(), m_rig->actions.get());
        // The field starts as "saved-model", and keyClicks appends to it, giving
        // "saved-model-typed" once saved.
        QTest::keyClicks(panel.modelField(), QStringLiteral("-typed"));
        const auto sentModel = [this] {
            return QJsonDocument::fromJson(m_provider->lastRequest().body).object().value(QStringLiteral("model")).toString();
        };
        state()->setInput(QStringLiteral("before saving"));
        QCoro::waitFor(state()->send());
        QCOMPARE(sentModel(), QStringLiteral("saved-model"));

        panel.save();
        state()->setInput(QStringLiteral("after saving"));
        QCoro::waitFor(state()->send());
        QCOMPARE(sentModel(), QStringLiteral("saved-model-typed"));
    }

    void failuresShowInTheErrorLine_data()
    {
        QTest::addColumn<bool>("gateway");
        QTest::addColumn<QString>("error");
        // The gateway row uses the proxy with no key and a failing proxy route, so there is no LLM
        // to call; the other row reaches the provider and gets a 500 with the body "model
        // exploded".
        QTest::newRow("no LLM") << true << api::AssistantTurnPipeline::noLlmError;
        QTest::newRow("LLM failed") << false << QStringLiteral("LLM call failed: HTTP 500: model exploded");
    }

    void failuresShowInTheErrorLine()
    {
        QFETCH(bool, gateway);
        QFETCH(QString, error);
        // One memory is found either way, so the failure leaves a memory-only answer in the row
        // while the error line explains it.
        serve(1, HttpResponse::text("model exploded", 500));
        if (gateway) {
            m_rig->api->setLlmProvider(api::LlmProvider::Auto);
            m_rig->api->setLlmApiKey(QString());
            m_rig->peer->route("POST", "/v1/proxy/chat/completions", HttpResponse::text("unavailable", 503));
        }
        AssistantView *view = openPage();
        state()->setInput(QStringLiteral("hello"));
        QCoro::waitFor(state()->send());
        QVERIFY(shown(view->errorLine()));
        QCOMPARE(view->errorLine()->text(), error);
        // resolvedColour is compared with errorRed resolved for the same label, so the check holds
        // in both light and dark appearance.
        QCOMPARE(view->errorLine()->resolvedColour(), ui::ZEL::errorRed.resolve(view->errorLine()));

        // "New" clears the conversation and the error line.
        QTest::mouseClick(view->newButton(), Qt::LeftButton);
        QVERIFY(!shown(view->errorLine()));
        QCOMPARE(view->conversation()->rowCount(), 0);
        QVERIFY(shown(view->welcome()));
        // "New" adds a second conversation; the failed one is kept in the store.
        QCOMPARE(state()->store()->conversations().size(), 2);

        // The same failure again shows again.
        state()->setInput(QStringLiteral("hello again"));
        QCoro::waitFor(state()->send());
        QCOMPARE(view->errorLine()->text(), error);
    }

    void aFailedPinShowsInTheErrorLine()
    {
        serve(2, HttpResponse::json(completion(QStringLiteral("ok"))));
        // The engine refuses to create memories with 403 "read only", so pinning must fail.
        m_rig->peer->route("POST", "/v1/memories", HttpResponse::text("read only", 403));
        AssistantView *view = openPage();
        state()->setInput(QStringLiteral("hello"));
        QCoro::waitFor(state()->send());
        pages::ChatRow *reply = lastRow();
        // The first memory is evergreen already: it has the mark instead of a pin button.
        QCOMPARE(reply->sources()->findChildren<QWidget *>(QStringLiteral("evergreenMark")).size(), 1);
        const auto pins = reply->sources()->findChildren<ui::ZELIconButton *>(QStringLiteral("pinButton"));
        QCOMPARE(pins.size(), 1);
        QTest::mouseClick(pins.first(), Qt::LeftButton);
        // The error joins "Pin failed", the HTTP status and the body; the wait lets the
        // asynchronous pin request finish.
        QTRY_COMPARE(view->errorLine()->text(), QStringLiteral("Pin failed: HTTP 403: read only"));
        // The last POST to /v1/memories carries the pinned source: the content of m1 with
        // evergreen set.
        const auto pinned = QJsonDocument::fromJson(m_rig->peer->requests("POST", "/v1/memories").last().body).object();
        QCOMPARE(pinned.value(u"content"_s).toString(), QStringLiteral("remembered m1"));
        QVERIFY(pinned.value(u"evergreen"_s).toBool());
    }

    void switchingConversationsReloadsAndScrolls()
    {
        // A reply of seven lines makes each exchange tall enough that three exchanges overflow the
        // 360-pixel view.
        serve(0, HttpResponse::json(completion(QStringLiteral("a reply long enough\nto take\nseveral\nlines\nof\nthe\nview"))));
        AssistantView *view = openPage();
        m_view->resize(900, 360);
        for (const char *text : {"one", "two", "three"}) {
            state()->setInput(QString::fromLatin1(text));
            QCoro::waitFor(state()->send());
        }
        const QUuid first = state()->store()->activeId();
        // Three sends give six turns, question and reply alternating.
        QCOMPARE(state()->store()->conversation(first)->turns.size(), 6);
        state()->newConversation();
        QCOMPARE(view->conversation()->rowCount(), 0);
        // In the new conversation both the context call and the LLM fail, to leave an error line
        // showing before the switch back.
        m_rig->peer->route("POST", "/v1/context", HttpResponse::text("down", 500));
        m_provider->route("POST", providerPath, HttpResponse::text("nope", 500));
        state()->setInput(QStringLiteral("fails"));
        QCoro::waitFor(state()->send());
        QVERIFY(shown(view->errorLine()));

        state()->store()->setActiveId(first);
        QCOMPARE(view->conversation()->rowCount(), 6);
        // Row 4 is the third question: rows run one, reply, two, reply, three, reply.
        QCOMPARE(view->conversation()->rowAt(4)->turn().content, QStringLiteral("three"));
        // Switching conversations clears the error line and reloads the six stored rows.
        QVERIFY(!shown(view->errorLine()));
        QTRY_VERIFY(scrolledToEnd());
    }

    // The user leaves the page while the LLM thinks: the reply still lands in its conversation and
    // is learned; the page opened meanwhile shows the question waiting and refuses a second send.
    void aReplyAfterThePageWasLeftIsStoredAndLearned()
    {
        // The reply is delayed 500 ms so the page can be dropped while the LLM is still working.
        serve(2, HttpResponse::json(completion(QStringLiteral("Late, but here."))).after(500ms));
        openPage();
        const QString history = state()->store()->filePath();
        state()->setInput(QStringLiteral("Remember that I left early"));
        // Not awaited: the send keeps running after the view is reset below.
        state()->send();
        const QUuid conversation = state()->store()->activeId();
        // Waiting for the provider request makes sure the send has reached the LLM before the page
        // goes.
        QVERIFY(m_provider->waitForRequests(1));
        // Stored as asked, with no empty reply beside it.
        QCOMPARE(api::ConversationStore(history).conversation(conversation)->turns.size(), 1);

        // Drops the page and its state mid-send; the send itself carries on to the end.
        m_view.reset();
        pagetest::settle();
        AssistantView *view = openPage();
        // The reopened page shows the question plus a pending reply row with the indicator, and
        // refuses sending while that send runs.
        QCOMPARE(view->conversation()->rowCount(), 2);
        QVERIFY(shown(lastRow()->indicator()));
        QVERIFY(state()->isSending());
        QVERIFY(!view->sendButton()->isEnabled());
        state()->setInput(QStringLiteral("and another thing"));
        // A second send while the first is running is refused: the input text stays where it was.
        QCoro::waitFor(state()->send());
        QCOMPARE(state()->input(), QStringLiteral("and another thing"));

        // isIdle waits for the background send to finish, after which the reopened page shows the
        // late reply in place, with a note.
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(view->conversation()->rowCount(), 2);
        QVERIFY(!shown(lastRow()->indicator()));
        QCOMPARE(lastRow()->turn().content, QStringLiteral("Late, but here."));
        QVERIFY(shown(lastRow()->note()));
        QVERIFY(view->sendButton()->isEnabled());
        const QList<model::ChatTurn> stored = api::ConversationStore(history).conversation(conversation)->turns;
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.last().content, QStringLiteral("Late, but here."));
        // The stored reply keeps both memories it was grounded on.
        QCOMPARE(stored.last().sources.size(), 2);
        const auto ingests = m_rig->peer->requests("POST", "/v1/ingest/conversation");
        QCOMPARE(ingests.size(), 1);
        const QJsonObject learned = QJsonDocument::fromJson(ingests.first().body).object();
        QCOMPARE(learned.value(u"assistant_response"_s).toString(), QStringLiteral("Late, but here."));
        // The ingest's session id is the conversation id without braces, upper-cased.
        QCOMPARE(learned.value(u"session_id"_s).toString(), conversation.toString(QUuid::WithoutBraces).toUpper());
        // No tray notification, since the send succeeded.
        QVERIFY(m_rig->actions->notifications.isEmpty());
    }

    // How a send ended reaches the user when its page is gone: a failed LLM call is told in the
    // tray, its memory-only reply is stored, and the exchange is not learned.
    void aFailureAfterThePageWasLeftIsTold()
    {
        // The LLM fails after 300 ms with one memory found, so the page can be dropped first and
        // the answer falls back to memory only.
        serve(1, HttpResponse::text("model exploded", 500).after(300ms));
        openPage();
        state()->setInput(QStringLiteral("hello"));
        state()->send();
        const QUuid conversation = state()->store()->activeId();
        QVERIFY(m_provider->waitForRequests(1));
        m_view.reset();
        pagetest::settle();
        // With no page to show it, the failure arrives as one tray notification naming the
        // memory-only answer and the LLM error.
        QTRY_VERIFY(m_rig->actions->isIdle());
        QCOMPARE(m_rig->actions->notifications,
                 QStringList{QStringLiteral("The assistant answered from memory only — LLM call failed: HTTP 500: model exploded")});
        const api::ConversationStore reopened(m_dir->filePath(QStringLiteral("conversations.json")));
        // The fallback reply lists each grounding memory as a bullet; with one hit that is "•
        // remembered m0".
        QCOMPARE(reopened.conversation(conversation)->turns.last().content,
                 QStringLiteral("Here's what I have in memory about that:\n• remembered m0"));
        // A failed LLM call is not sent for ingestion.
        QCOMPARE(m_rig->peer->requests("POST", "/v1/ingest/conversation").size(), 0);
    }

    // The error line holds the latest failure: a send or a recording starts it afresh, so a
    // dictation failure does not outlive a later reply and the same LLM failure shows again.
    void theErrorLineShowsTheLatestFailure()
    {
        const QString failed = QStringLiteral("LLM call failed: HTTP 500: model exploded");
        serve(0, HttpResponse::text("model exploded", 500));
        // Transcription enabled is needed for the mic button to record at all.
        m_rig->api->setTranscriptionEnabled(true);
        AssistantView *view = openPage();
        const auto sendText = [this](const QString &text) {
            state()->setInput(text);
            QCoro::waitFor(state()->send());
        };
        const auto dictate = [view] { QTest::mouseClick(view->micButton(), Qt::LeftButton); };

        sendText(QStringLiteral("one"));
        QCOMPARE(view->errorLine()->text(), failed);
        // A denied microphone answer makes each recording attempt end at once with deniedMessage.
        pages::MicrophonePermission::setAnswerForTesting(pages::MicrophonePermission::Answer::denied);
        dictate();
        QCOMPARE(view->errorLine()->text(), pages::VoiceRecorder::deniedMessage);
        // A send clears the dictation message and the same LLM failure shows again.
        sendText(QStringLiteral("two"));
        QCOMPARE(view->errorLine()->text(), failed);

        dictate();
        QCOMPARE(view->errorLine()->text(), pages::VoiceRecorder::deniedMessage);
        // Clears the forced answer so later tests ask for permission normally.
        pages::MicrophonePermission::setAnswerForTesting(std::nullopt);
        m_provider->route("POST", providerPath, HttpResponse::json(completion(QStringLiteral("fine"))));
        sendText(QStringLiteral("three"));
        // A successful reply leaves the error line hidden.
        QVERIFY(!shown(view->errorLine()));
        QCOMPARE(lastRow()->turn().content, QStringLiteral("fine"));
    }

    // History that is not kept is said, once, in the error line; so is a history file that could
    // not be read (it was kept aside).
    void aHistoryThatCannotBeKeptIsSaid()
    {
        const QString history = m_dir->filePath(QStringLiteral("conversations.json"));
        QFile corrupt(history);
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // Not valid JSON, so the state keeps the file aside and reports the read failure on
        // opening.
        corrupt.write("[{not json");
        corrupt.close();
        serve(0, HttpResponse::json(completion(QStringLiteral("ok"))));
        AssistantView *view = openPage();
        QVERIFY2(view->errorLine()->text().startsWith(u"The chat history could not be read: Cannot decode "_s + history),
                 qPrintable(view->errorLine()->text()));

        // A folder where the file was: no write succeeds, whoever runs the test.
        QVERIFY(QFile::remove(history));
        QVERIFY(QDir().mkdir(history));
        state()->setInput(QStringLiteral("hello"));
        QCoro::waitFor(state()->send());
        QVERIFY2(view->errorLine()->text().startsWith(u"The chat history could not be saved: Cannot write "_s + history),
                 qPrintable(view->errorLine()->text()));
        // The reply still shows in the conversation even though it could not be saved.
        QCOMPARE(lastRow()->turn().content, QStringLiteral("ok"));
        // Said when saving starts failing, not again at every write.
        state()->setInput(QStringLiteral("again"));
        QCoro::waitFor(state()->send());
        // A second failing save does not repeat the message; the send itself cleared the line.
        QVERIFY(!shown(view->errorLine()));

        // Saving works again, then fails again: said again.
        QVERIFY(QDir(history).removeRecursively());
        state()->setInput(QStringLiteral("saved"));
        QCoro::waitFor(state()->send());
        // Six turns: the three sends "hello", "again" and "saved" each with an "ok" reply, written
        // once the folder is gone.
        QCOMPARE(api::ConversationStore(history).active()->turns.size(), 6);
        QVERIFY(QFile::remove(history));
        QVERIFY(QDir().mkdir(history));
        // "New" triggers a save, which fails again after working in between, so the message comes
        // back.
        QTest::mouseClick(view->newButton(), Qt::LeftButton);
        QVERIFY(view->errorLine()->text().startsWith(u"The chat history could not be saved: "_s));
        // Removing the folder again leaves the temporary folder deletable.
        QVERIFY(QDir(history).removeRecursively());
    }

    void copyPutsTheWholeReplyOnTheClipboard()
    {
        // The <think> block stays in what is copied: the clipboard gets the whole reply as
        // received.
        const QString content = QStringLiteral("<think>why</think>because");
        serve(0, HttpResponse::json(completion(content)));
        openPage();
        state()->setInput(QStringLiteral("why?"));
        QCoro::waitFor(state()->send());
        pages::CopyReplyButton *copy = lastRow()->copyButton();
        // The copy button rests at 0.45 opacity and turns fully opaque with the label "Copied"
        // after a click.
        QCOMPARE(copy->shownOpacity(), 0.45);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);
        QCOMPARE(copy->label(), QStringLiteral("Copied"));
        QCOMPARE(copy->shownOpacity(), 1.0);
        // Within two seconds the label returns to "Copy".
        QTRY_COMPARE_WITH_TIMEOUT(copy->label(), QStringLiteral("Copy"), 2000);
    }

    // Pictures for people to look at: $OLVANE_BUILD_DIR/screenshots/pages/assistant-<what>-<appearance>.png.
    void screenshots()
    {
        for (const bool dark : {false, true}) {
            // Each pass forces light then dark appearance; the loop ends by restoring the system
            // appearance.
            ui::Appearance::instance().setOverride(dark);
            serve(3, HttpResponse::json(completion(QStringLiteral(
                         "<think>The user wants this kept. Store it as a preference.</think>\n\n**Noted.** I'll keep dark mode in mind — "
                         "you told me you prefer it for `every` app. See [the guide](https://example.com)."))));
            // A new folder each pass starts the page with no history, so the welcome shows again.
            m_dir = std::make_unique<QTemporaryDir>();
            AssistantView *view = openPage();
            view->resize(900, 640);
            shoot(u"welcome"_s, dark);

            state()->setInput(u"Remember that I prefer dark mode"_s);
            QCoro::waitFor(state()->send());
            // Waits for the reply's note, then opens the disclosure so the reasoning appears in
            // the picture.
            QTRY_VERIFY(lastRow()->note()->isVisibleTo(view));
            QTest::mouseClick(lastRow()->disclosure()->toggle(), Qt::LeftButton);
            // Left unsent, so the screenshot shows text waiting in the input.
            state()->setInput(u"And what about my editor?"_s);
            shoot(u"conversation"_s, dark);

            // A 429 from the provider puts an error line on screen for the "error" picture.
            m_provider->route("POST", providerPath, HttpResponse::text("rate limited", 429));
            state()->setInput(u"Which editor do I use?"_s);
            QCoro::waitFor(state()->send());
            QVERIFY(shown(view->errorLine()));
            shoot(u"error"_s, dark);

            // The next reply leaves no error line behind.
            m_provider->route("POST", providerPath, HttpResponse::json(completion(u"You use **Helix**, with its default keymap."_s)));
            state()->setInput(u"Which editor do I use, then?"_s);
            QCoro::waitFor(state()->send());
            QVERIFY(!shown(view->errorLine()));
            shoot(u"error-then-reply"_s, dark);
            // Drops the page before the next pass replaces its folder.
            m_view.reset();
            pagetest::settle();
        }
        ui::Appearance::instance().setOverride(std::nullopt);
    }

private:
    // Settles, waits 400 ms more, grabs the page and checks it before saving under the screenshot
    // folder.
    void shoot(const QString &what, bool dark)
    {
        const QString folder = olvane::test::screenshotFolder();
        pagetest::settle();
        QTest::qWait(400);
        const QImage image = m_view->grab().toImage();
        // The pixel 4 pixels in from the bottom-left corner must be the page background of the
        // appearance in use, proving the override reached the page before saving.
        QCOMPARE(image.pixelColor(4, image.height() - 4), ui::ZEL::bgPage.resolve(dark));
        QVERIFY(image.save(folder + u"/assistant-"_s + what + (dark ? u"-dark.png"_s : u"-light.png"_s)));
    }
};

// QTEST_MAIN creates the application and runs every private slot above in order, with init() and
// cleanup() around each test function.
QTEST_MAIN(AssistantPageTest)
#include "tst_assistantpage.moc"
