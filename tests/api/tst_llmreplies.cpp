/*
 * Checks the pure helpers in LlmProtocols without any network: the memory system prompt, the
 * chat-completions endpoint builder, the request bodies built for the three wire formats, and the
 * parsers that pull reply text out of each format's answer. The body tests share the fixed prompt
 * opening and a four-turn conversation. The reply tests choose a parser from a protocol column.
 * Every parser result is flattened by outcome into one "ok: ..." or "error: ..." string, so a data
 * row states success and failure alike as a single expected value.
 */
#include "api/LlmProtocols.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace olvane::api;
using olvane::model::ChatTurn;
using namespace Qt::Literals::StringLiterals;

namespace {

// Exact opening of every memory prompt; the tests append the memory text or the placeholder to it,
// so any wording change in memorySystemPrompt must be mirrored here.
const QString promptHead = QStringLiteral(
    "You are the Olvane assistant. You have a persistent, private long-term memory that survives across every "
    "session. The MEMORY section below contains facts you already know about this user \u2014 treat them as your "
    "own knowledge and answer directly and naturally from them. Never claim you cannot remember previous "
    "conversations or that you only know the current chat: if the answer is in MEMORY, use it; if it is genuinely "
    "not there, briefly say you don't have that yet and invite the user to tell you. Be concise.\n\nMEMORY:\n");

// Flattens a result into one comparable string: the error description after "error: ", or the text
// after "ok: ", so an empty success reads "ok: ".
QString outcome(const ApiResult<QString> &result)
{
    if (!result)
        return QStringLiteral("error: ") + result.error().description();
    return QStringLiteral("ok: ") + *result;
}

// Invalid JSON gives a null document whose object() is empty, so a broken body shows up as failed
// key comparisons rather than a crash.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Collects each message's role in order; a message without a role contributes an empty string,
// which makes the comparison fail visibly.
QStringList roles(const QJsonArray &messages)
{
    QStringList list;
    for (const QJsonValue &message : messages)
        list.append(message[QLatin1String("role")].toString());
    return list;
}

// Four turns chosen to exercise filtering: a system turn in the middle, which only the
// chat-completions body keeps, and a final user turn with empty content, which every format still
// carries.
const QList<ChatTurn> conversation{ChatTurn::make(QStringLiteral("user"), QStringLiteral("hi")),
                                   ChatTurn::make(QStringLiteral("assistant"), QStringLiteral("hello")),
                                   ChatTurn::make(QStringLiteral("system"), QStringLiteral("be brief")),
                                   ChatTurn::make(QStringLiteral("user"), QString())};

} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix, which reads them
// back with QFETCH.
class LlmRepliesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemPrompt()
    {
        // Guards the fixture itself: an edit to promptHead changes its length from 518 and fails
        // here before the comparisons below.
        QCOMPARE(promptHead.size(), 518);
        const QString none = QStringLiteral("(no stored memories matched this message yet)");
        // An absent memory and an empty string both fall back to the placeholder.
        QCOMPARE(memorySystemPrompt(std::nullopt), promptHead + none);
        QCOMPARE(memorySystemPrompt(QString()), promptHead + none);
        // Memory text is appended verbatim, trailing newline included.
        QCOMPARE(memorySystemPrompt(QStringLiteral("- likes tea\n")), promptHead + QStringLiteral("- likes tea\n"));
        // Whitespace-only memory is not treated as empty: it is appended unchanged, unlike the
        // empty string above.
        QCOMPARE(memorySystemPrompt(QStringLiteral("  ")), promptHead + QStringLiteral("  "));
    }

    void chatCompletionsEndpoint_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("endpoint");
        // Surrounding whitespace and the trailing slash are dropped before /chat/completions is
        // appended.
        QTest::newRow("ollama default, slash and spaces") << QStringLiteral("  http://127.0.0.1:11434/v1/ \n")
                                                           << QStringLiteral("http://127.0.0.1:11434/v1/chat/completions");
        // A base that already ends in /chat/completions gets no second suffix; both trailing
        // slashes are stripped first.
        QTest::newRow("already complete, two slashes") << QStringLiteral("https://h.example/v1/chat/completions//")
                                                       << QStringLiteral("https://h.example/v1/chat/completions");
        // With no path the suffix goes straight after the port; /v1 is never inserted.
        QTest::newRow("no path: no /v1 added") << QStringLiteral("http://127.0.0.1:9000")
                                               << QStringLiteral("http://127.0.0.1:9000/chat/completions");
    }

    void chatCompletionsEndpoint()
    {
        QFETCH(QString, base);
        QFETCH(QString, endpoint);
        QCOMPARE(openAiCompatibleEndpoint(base), endpoint);
    }

    // Which turns each protocol carries and which keys its body has.
    void requestBodies()
    {
        // With no memory, the chat-completions body prepends the prompt as a system message and
        // keeps every turn, so four turns become five messages. keys() comes out alphabetical
        // because QJsonObject keeps its keys sorted.
        const QJsonObject completions = object(chatCompletionsBody(QStringLiteral("m"), conversation, std::nullopt));
        QCOMPARE(completions.keys(), (QStringList{u"messages"_s, u"model"_s, u"stream"_s}));
        // stream is sent explicitly as false, so the answer is one complete JSON body for the
        // reply parser.
        QCOMPARE(completions["stream"_L1], QJsonValue(false));
        QCOMPARE(roles(completions["messages"_L1].toArray()),
                 (QStringList{u"system"_s, u"user"_s, u"assistant"_s, u"system"_s, u"user"_s}));
        QCOMPARE(completions["messages"_L1][0]["content"_L1].toString(), memorySystemPrompt(std::nullopt));

        // The Anthropic body moves the prompt into a top-level system field and drops system
        // turns, leaving three messages; with search off it has no tools key.
        const QJsonObject plain = object(anthropicMessagesBody(QStringLiteral("m"), conversation,
                                                               QStringLiteral("ctx"), false));
        QCOMPARE(plain.keys(), (QStringList{u"max_tokens"_s, u"messages"_s, u"model"_s, u"system"_s}));
        QCOMPARE(plain["max_tokens"_L1], QJsonValue(2048));
        QCOMPARE(plain["system"_L1].toString(), promptHead + QStringLiteral("ctx"));
        QCOMPARE(roles(plain["messages"_L1].toArray()), (QStringList{u"user"_s, u"assistant"_s, u"user"_s}));
        // With search on, a tools array holds one web search tool limited to three uses; memory is
        // absent here, so only tools is checked.
        const QJsonObject searching = object(anthropicMessagesBody(QStringLiteral("m"), conversation,
                                                                   std::nullopt, true));
        QCOMPARE(searching["tools"_L1].toArray(),
                 QJsonArray({QJsonObject{{u"type"_s, u"web_search_20250305"_s}, {u"name"_s, u"web_search"_s}, {u"max_uses"_s, 3}}}));

        // The responses body takes no search flag and always carries the web search tool; it puts
        // the prompt into instructions and, like the Anthropic body, drops system turns.
        const QJsonObject responses = object(responsesBody(QStringLiteral("m"), conversation, std::nullopt));
        QCOMPARE(responses.keys(), (QStringList{u"input"_s, u"instructions"_s, u"model"_s, u"tools"_s}));
        QCOMPARE(responses["tools"_L1].toArray(), QJsonArray({QJsonObject{{u"type"_s, u"web_search"_s}}}));
        QCOMPARE(roles(responses["input"_L1].toArray()), (QStringList{u"user"_s, u"assistant"_s, u"user"_s}));
    }

    // Each row gives a protocol, a raw server answer and the expected outcome string; the extra
    // fields in the answers show that the parsers ignore what they do not read.
    void replies_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");

        // Only the first choice is read, and its content comes back untrimmed, so the leading
        // newline survives and the second choice is ignored.
        QTest::newRow("completions: first choice, untrimmed")
            << u"completions"_s
            << QByteArray(R"({"id":"chatcmpl-9x","object":"chat.completion","model":"gpt-4o-mini",
                "choices":[{"index":0,"message":{"role":"assistant","content":"\nYou like tea.","refusal":null},
                            "finish_reason":"stop"},
                           {"index":1,"message":{"role":"assistant","content":"second"}}],
                "usage":{"prompt_tokens":12,"completion_tokens":4,"total_tokens":16}})")
            << u"ok: \nYou like tea."_s;
        // An empty choices array is a success with empty text, not an error.
        QTest::newRow("completions: no choices") << u"completions"_s << QByteArray(R"({"choices":[]})") << u"ok: "_s;
        // A null content, as sent alongside tool calls, is a parse failure whose message names the
        // JSON path choices[0].message.content.
        QTest::newRow("completions: null content")
            << u"completions"_s << QByteArray(R"({"choices":[{"message":{"role":"assistant","content":null,
                "tool_calls":[{"id":"call_1","type":"function","function":{"name":"f","arguments":"{}"}}]}}]})")
            << u"error: The server's answer could not be read: choices[0].message.content: expected a string, found null"_s;
        // This parser does not surface an error object: with no choices key it reports the missing
        // key instead.
        QTest::newRow("completions: error object only")
            << u"completions"_s << QByteArray(R"({"error":{"message":"model not found","type":"invalid_request_error"}})")
            << u"error: The server's answer could not be read: choices: missing key"_s;

        // Only text blocks count; tool-use and search-result blocks are skipped. The two texts are
        // joined with a newline, and the two leading spaces and the final newline are gone.
        QTest::newRow("anthropic: text around a tool use")
            << u"anthropic"_s
            << QByteArray(R"({"id":"msg_01","type":"message","role":"assistant","model":"claude-sonnet-4-5",
                "content":[{"type":"text","text":"  Let me check.","citations":null},
                           {"type":"server_tool_use","id":"srvtoolu_1","name":"web_search","input":{"query":"tea"}},
                           {"type":"web_search_tool_result","tool_use_id":"srvtoolu_1","content":[
                               {"type":"web_search_result","url":"https:\/\/example.org","title":"Tea"}]},
                           {"type":"text","text":"Green tea it is.\n","citations":[{"type":"web_search_result_location",
                               "url":"https:\/\/example.org","cited_text":"green"}]}],
                "stop_reason":"end_turn","usage":{"input_tokens":10,"output_tokens":5}})")
            << u"ok: Let me check.\nGreen tea it is."_s;
        QTest::newRow("anthropic: no content") << u"anthropic"_s << QByteArray(R"({"id":"msg_02"})") << u"ok: "_s;
        // An error key takes precedence over any content and becomes an HTTP 500 error carrying
        // the error's message.
        QTest::newRow("anthropic: error wins over content")
            << u"anthropic"_s
            << QByteArray(R"({"type":"error","content":[{"type":"text","text":"ignored"}],
                "error":{"type":"overloaded_error","message":"Overloaded"}})")
            << u"error: HTTP 500: Overloaded"_s;
        // Without a message the error type is used; with neither, the next row shows the fixed
        // fallback text.
        QTest::newRow("anthropic: error with a type only")
            << u"anthropic"_s << QByteArray(R"({"error":{"type":"api_error"}})") << u"error: HTTP 500: api_error"_s;
        QTest::newRow("anthropic: empty error object")
            << u"anthropic"_s << QByteArray(R"({"error":{}})") << u"error: HTTP 500: Anthropic error"_s;
        // Every content block must have a type; the parse error reports the path content[0].type.
        QTest::newRow("anthropic: block without a type")
            << u"anthropic"_s << QByteArray(R"({"content":[{"text":"x"}]})")
            << u"error: The server's answer could not be read: content[0].type: missing key"_s;

        // Only output_text parts of message items are kept; the search call, the reasoning and the
        // refusal part are skipped. The space after "good." survives, so the parts are joined with
        // a newline and only the ends of the whole text are trimmed.
        QTest::newRow("responses: search call, reasoning, message")
            << u"responses"_s
            << QByteArray(R"({"id":"resp_1","object":"response","status":"completed","output":[
                {"type":"web_search_call","id":"ws_1","status":"completed","action":{"type":"search","query":"tea"}},
                {"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"thinking"}]},
                {"type":"message","id":"msg_1","role":"assistant","content":[
                    {"type":"output_text","text":" Tea is good. ","annotations":[{"type":"url_citation",
                        "url":"https:\/\/example.org","start_index":0,"end_index":3}]},
                    {"type":"refusal","refusal":"no"},
                    {"type":"output_text","text":"Drink it hot.\n"}]}]})")
            << u"ok: Tea is good. \nDrink it hot."_s;
        // Unlike the Anthropic parser, this one ignores an error key, and a missing output array
        // is an empty success.
        QTest::newRow("responses: no output, error ignored")
            << u"responses"_s << QByteArray(R"({"error":{"message":"x"}})") << u"ok: "_s;
        // A message item with no content array adds nothing and still succeeds.
        QTest::newRow("responses: message without content")
            << u"responses"_s << QByteArray(R"({"output":[{"type":"message"}]})") << u"ok: "_s;
        // Non-JSON fails with a parse error whose tail comes from the JSON parser, so this row is
        // matched by prefix in replies().
        QTest::newRow("responses: not JSON") << u"responses"_s << QByteArray("<html>")
                                             << u"error: The server's answer could not be read: "_s;
    }

    void replies()
    {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // Any protocol other than completions or anthropic selects the responses parser.
        const ApiResult<QString> text = protocol == QLatin1String("completions") ? chatCompletionsReplyText(reply)
            : protocol == QLatin1String("anthropic")                               ? anthropicReplyText(reply)
                                                                                   : responsesReplyText(reply);
        // Rows whose expectation ends in "read: " are compared by prefix, since the parser's own
        // message follows; the full outcome is printed on failure.
        if (expected.endsWith(QLatin1String("read: ")))
            QVERIFY2(outcome(text).startsWith(expected), qPrintable(outcome(text)));
        else
            QCOMPARE(outcome(text), expected);
    }
};

// Runs the slots without a GUI application object; the .moc include supplies the Q_OBJECT code for
// a class defined in a .cpp file.
QTEST_GUILESS_MAIN(LlmRepliesTest)
#include "tst_llmreplies.moc"


