/*
 * Drives the assistant's chat entry point and the per-protocol senders against local HTTP peers,
 * checking routing, credentials and failure handling end to end. Each test starts one or more
 * HttpPeer servers with canned routes and points an ApiClient or a sender at them. It runs the
 * asynchronous call to completion with run, then checks the flattened outcome string and the
 * requests each peer recorded. routes_data spells out, for every mix of provider, search setting,
 * key presence and gateway state, which peer is called, with which headers and how many turns;
 * routes replays each row. The other tests cover the gateway's model choice, provider errors
 * passed through, unusable addresses, keys with control characters, oversized answers and
 * redirects.
 */
#include "ApiTestSupport.h"

#include "api/AssistantLlm.h"
#include "api/LlmProtocols.h"
#include "api/ReplyGuard.h"
#include "support/HttpPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace olvane::api;
using namespace olvane::test;
using olvane::api::testing::run;
using olvane::model::ChatTurn;
using namespace Qt::Literals::StringLiterals;

namespace {

// Up answers the proxy route, Unavailable answers it with 503, and Down points the client at a
// port where nothing listens. The order must match gatewayNames in rowName, which indexes by the
// enum's integer value.
enum class Gateway { Up, Unavailable, Down };

// The admin token may only reach the gateway and the user key only the provider, so the header
// checks can tell which credential went where.
const QString adminToken = u"admin-token"_s;
const QString userKey = u"sk-user-key"_s;
// Expected outcome when Anthropic is chosen without a key; the table expects no provider request
// in that case.
const QString anthropicMissing =
    u"error: HTTP 401: Anthropic API key is missing \u2014 open Settings \u2192 Assistant LLM and paste your key."_s;
// The OpenAI counterpart; it applies only when web search calls for the responses endpoint.
const QString openAiMissing =
    u"error: HTTP 401: OpenAI API key is missing \u2014 open Settings \u2192 Assistant LLM and paste your key."_s;

// Same flattening as in the replies test: one string per result, so rows can expect success or
// failure alike.
QString outcome(const ApiResult<QString> &result)
{
    if (!result)
        return u"error: "_s + result.error().description();
    return u"ok: "_s + *result;
}

// Returns a fresh list per call; the system turn in the middle is what separates the 5-turn and
// 3-turn counts in the routing table.
QList<ChatTurn> conversation()
{
    return {ChatTurn::make(u"user"_s, u"what do I drink?"_s), ChatTurn::make(u"assistant"_s, u"tea"_s),
            ChatTurn::make(u"system"_s, u"note"_s), ChatTurn::make(u"user"_s, u"hot or cold?"_s)};
}

// Builds a unique, readable row name from the four settings; gatewayNames is indexed by the enum
// value, so its order must follow Gateway.
QString rowName(LlmProvider provider, bool webSearch, bool withKey, Gateway gateway)
{
    static const QStringList gatewayNames{u"gateway up"_s, u"gateway 503"_s, u"gateway down"_s};
    return u"%1, search %2, key %3, %4"_s.arg(rawValue(provider), webSearch ? u"on"_s : u"off"_s,
                                              withKey ? u"set"_s : u"empty"_s, gatewayNames.at(int(gateway)));
}

} // namespace

class LlmRoutingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Where each setting sends the conversation, with which credentials, and what comes back.
    void routes_data()
    {
        QTest::addColumn<LlmProvider>("provider");
        QTest::addColumn<bool>("webSearch");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("gateway");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("providerPath"); // empty: the provider is not called
        QTest::addColumn<QByteArray>("authorization"); // sent to the provider; empty: none
        QTest::addColumn<QByteArray>("apiKeyHeader");
        QTest::addColumn<int>("sentTurns"); // messages in the provider's body, system prompt included

        // Every combination of provider, search, key and gateway becomes a row, 12 per provider,
        // and the switch below decides what each row expects.
        for (LlmProvider provider : allLlmProviders()) {
            for (bool webSearch : {false, true}) {
                for (bool withKey : {false, true}) {
                    for (Gateway gateway : {Gateway::Up, Gateway::Unavailable, Gateway::Down}) {
                        // The bearer header the provider should see when a key is set; without a
                        // key the table expects no Authorization header at all.
                        const QByteArray bearer = withKey ? "Bearer " + userKey.toUtf8() : QByteArray();
                        QString expected;
                        QByteArray path;
                        QByteArray authorization;
                        QByteArray apiKey;
                        // Default: the system prompt plus all four turns, as in the
                        // chat-completions body.
                        int turns = 5;
                        switch (provider) {
                        case LlmProvider::Auto:
                            // Auto prefers the gateway whenever it answers, whatever the key and
                            // search settings.
                            if (gateway == Gateway::Up) {
                                expected = u"ok: from the gateway"_s;
                            } else if (!withKey) {
                                expected = u"error: "_s + ApiError::proxyUnavailable().description();
                            } else {
                                // With a key, Auto falls back to chat completions with five turns,
                                // even when web search is on.
                                expected = u"ok: from chat completions"_s;
                                path = "/v1/chat/completions";
                                authorization = bearer;
                            }
                            break;
                        case LlmProvider::OpenAi:
                            // OpenAI needs the key only for web search, which uses the responses
                            // endpoint; without search it calls chat completions even with no key,
                            // and then sends no Authorization header.
                            if (webSearch && !withKey) {
                                expected = openAiMissing;
                            } else {
                                expected = webSearch ? u"ok: from responses"_s : u"ok: from chat completions"_s;
                                path = webSearch ? "/v1/responses" : "/v1/chat/completions";
                                authorization = bearer;
                                turns = webSearch ? 3 : 5;
                            }
                            break;
                        case LlmProvider::Anthropic:
                            // Anthropic always needs a key; it travels as x-api-key rather than a
                            // bearer header, and system turns are dropped, leaving three.
                            if (!withKey) {
                                expected = anthropicMissing;
                            } else {
                                expected = u"ok: from messages"_s;
                                path = "/v1/messages";
                                apiKey = userKey.toUtf8();
                                turns = 3;
                            }
                            break;
                        case LlmProvider::Ollama:
                            // Ollama ignores web search and the gateway and always uses chat
                            // completions, sending the bearer only when a key is set.
                            expected = u"ok: from chat completions"_s;
                            path = "/v1/chat/completions";
                            authorization = bearer;
                            break;
                        }
                        QTest::newRow(qPrintable(rowName(provider, webSearch, withKey, gateway)))
                            << provider << webSearch << withKey << int(gateway) << expected << path << authorization
                            << apiKey << turns;
                    }
                }
            }
        }
    }

    void routes()
    {
        QFETCH(LlmProvider, provider);
        QFETCH(bool, webSearch);
        QFETCH(bool, withKey);
        QFETCH(int, gateway);
        QFETCH(QString, expected);
        QFETCH(QByteArray, providerPath);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, apiKeyHeader);
        QFETCH(int, sentTurns);

        // The engine serves only the gateway's proxy route, with a reply text unlike any
        // provider's, so the outcome shows who answered.
        HttpPeer engine;
        engine.route("POST", "/v1/proxy/chat/completions",
                     gateway == int(Gateway::Up)
                         ? HttpResponse::json(R"({"choices":[{"message":{"content":"from the gateway"}}]})")
                         : HttpResponse::text("proxy disabled", 503));
        // One provider peer answers all three protocol paths, each with a distinct text, so the
        // outcome and the recorded path identify the protocol used.
        HttpPeer providerPeer;
        providerPeer.route("POST", "/v1/chat/completions",
                           HttpResponse::json(R"({"choices":[{"message":{"content":"from chat completions"}}]})"));
        providerPeer.route("POST", "/v1/responses",
                           HttpResponse::json(R"({"output":[{"type":"message","content":[{"type":"output_text","text":"from responses"}]}]})"));
        providerPeer.route("POST", "/v1/messages",
                           HttpResponse::json(R"({"content":[{"type":"text","text":"from messages"}]})"));

        ApiClient api;
        // For Down the client points at a free local port, so the gateway call cannot connect and
        // the engine records nothing.
        api.setBaseUrl(gateway == int(Gateway::Down) ? u"http://127.0.0.1:%1"_s.arg(freeLocalPort())
                                                     : engine.baseUrl().toString());
        api.setAdminToken(adminToken);
        api.setWebSearchEnabled(!webSearch); // chat() follows the settings it is given, not the client's
        LlmSettings settings;
        settings.provider = provider;
        // The key is padded with spaces and a newline and the base URL with spaces and a trailing
        // /v1/; the exact header and path checks below prove both are trimmed before use.
        settings.apiKey = withKey ? u"  "_s + userKey + u"\n"_s : QString();
        settings.baseUrl = u" "_s + providerPeer.baseUrl().toString() + u"/v1/ "_s;
        settings.webSearchEnabled = webSearch;

        // The memory text "- drinks tea" must end up after the prompt head in whichever field
        // carries the prompt.
        QCOMPARE(outcome(run(chat(&api, settings, conversation(), u"- drinks tea"_s))), expected);

        // The engine sees a request only for Auto with the gateway up or returning 503; Down never
        // reaches it, and other providers skip the gateway.
        const bool gatewayTried = provider == LlmProvider::Auto && gateway != int(Gateway::Down);
        QCOMPARE(engine.requestCount(), gatewayTried ? 1 : 0);
        if (gatewayTried) {
            const HttpRequest request = engine.lastRequest();
            // The gateway gets the admin token, never the user key, and gpt-4o-mini because the
            // settings leave the model unset.
            QCOMPARE(request.header("Authorization"), "Bearer " + adminToken.toUtf8());
            QCOMPARE(QJsonDocument::fromJson(request.body)["model"_L1].toString(), u"gpt-4o-mini"_s);
        }

        // One provider request when the table names a path, none otherwise; a row where the call
        // is refused or the gateway answered stops here.
        QCOMPARE(providerPeer.requestCount(), providerPath.isEmpty() ? 0 : 1);
        if (providerPath.isEmpty())
            return;
        const HttpRequest request = providerPeer.lastRequest();
        QCOMPARE(request.path(), providerPath);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Presence is checked on its own because comparing values alone would not tell a missing
        // header from an empty one.
        QCOMPARE(request.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(request.header("Authorization"), authorization);
        QCOMPARE(request.header("x-api-key"), apiKeyHeader);
        QCOMPARE(request.header("anthropic-version"),
                 provider == LlmProvider::Anthropic ? QByteArray("2023-06-01") : QByteArray());
        // The key never travels in the body or the URL.
        QVERIFY(!request.body.contains(userKey.toUtf8()));
        QVERIFY(!request.target.contains(userKey.toUtf8()));

        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Auto's fallback uses the gateway's small model rather than defaultModel for the
        // provider.
        const QString model = provider == LlmProvider::Auto ? u"gpt-4o-mini"_s : defaultModel(provider);
        QCOMPARE(body["model"_L1].toString(), model);
        // Turns sit under messages for chat completions and Anthropic, and under input for
        // responses.
        const QJsonArray turns = body[provider == LlmProvider::Anthropic ? "messages"_L1
                                      : providerPath.endsWith("responses") ? "input"_L1
                                                                           : "messages"_L1]
                                     .toArray();
        // With five entries the prompt is the first message; with three it sits in system for
        // Anthropic or in instructions for responses.
        const bool promptInList = turns.size() == sentTurns && sentTurns == 5;
        QCOMPARE(turns.size(), sentTurns == 5 ? 5 : 3);
        const QString prompt = promptInList ? turns.first()["content"_L1].toString()
                                            : body[provider == LlmProvider::Anthropic ? "system"_L1 : "instructions"_L1]
                                                  .toString();
        QVERIFY(prompt.endsWith(u"MEMORY:\n- drinks tea"_s));
        // Tools appear only in search-enabled Anthropic or responses bodies; chat-completions
        // bodies, including Auto's fallback with search on, never carry them.
        QCOMPARE(body.contains("tools"_L1), webSearch && provider != LlmProvider::Ollama && sentTurns == 3);
    }

    // The gateway's model: "auto" and an empty setting ask for OpenAI's small model; a
    // named model is sent trimmed.
    void gatewayModel_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << QString() << u"gpt-4o-mini"_s;
        QTest::newRow("auto") << u"auto"_s << u"gpt-4o-mini"_s;
        QTest::newRow("named, with spaces") << u"  llama-3-70b \n"_s << u"llama-3-70b"_s;
    }

    // A default LlmSettings with only the model changed goes through the gateway; the empty
    // choices reply makes the outcome an empty success.
    void gatewayModel()
    {
        QFETCH(QString, setting);
        QFETCH(QString, sent);
        HttpPeer engine;
        engine.route("POST", "/v1/proxy/chat/completions", HttpResponse::json(R"({"choices":[]})"));
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        LlmSettings settings;
        settings.model = setting;
        QCOMPARE(outcome(run(chat(&api, settings, conversation(), std::nullopt))), u"ok: "_s);
        QCOMPARE(engine.lastRequest().target, QByteArray("/v1/proxy/chat/completions"));
        QCOMPARE(QJsonDocument::fromJson(engine.lastRequest().body)["model"_L1].toString(), sent);
        // No admin token: no Authorization header at all.
        QVERIFY(!engine.lastRequest().hasHeader("Authorization"));
    }

    // Provider failures reach the caller unchanged.
    void providerFailures_data()
    {
        QTest::addColumn<QByteArray>("protocol");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // A body that is not valid UTF-8 is not copied; the text "HTTP 429" stands in its place.
        QTest::newRow("429, body not UTF-8") << QByteArray("completions") << 429 << QByteArray("\xff\xfe\xfd")
                                             << u"error: HTTP 429: HTTP 429"_s;
        // A JSON error body is not parsed for its message; it is copied whole into the
        // description.
        QTest::newRow("401 JSON body kept whole")
            << QByteArray("responses") << 401 << QByteArray(R"({"error":{"message":"Incorrect API key"}})")
            << uR"(error: HTTP 401: {"error":{"message":"Incorrect API key"}})"_s;
        // An unusual status such as 529 passes through unchanged, body and all.
        QTest::newRow("anthropic 529") << QByteArray("anthropic") << 529
                                       << QByteArray(R"({"type":"error","error":{"type":"overloaded_error"}})")
                                       << uR"(error: HTTP 529: {"type":"error","error":{"type":"overloaded_error"}})"_s;
        // A successful status carrying an error key is still a failure, by the same rule as
        // anthropicReplyText: HTTP 500 with the message.
        QTest::newRow("anthropic 200 with an error") << QByteArray("anthropic") << 200
                                                     << QByteArray(R"({"error":{"message":"Overloaded"}})")
                                                     << u"error: HTTP 500: Overloaded"_s;
    }

    void providerFailures()
    {
        QFETCH(QByteArray, protocol);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        HttpPeer peer;
        // The fallback answers every path with the row's status and body, so the exact endpoint
        // each sender builds does not matter here.
        peer.setFallback([&](const HttpRequest &) { return HttpResponse::json(reply, status); });
        // Chat completions gets a full endpoint built by openAiCompatibleEndpoint, while the other
        // two senders take a base and add their own path.
        const QString base = peer.baseUrl().toString() + u"/v1"_s;
        ApiResult<QString> result = protocol == "completions"
            ? run(sendOpenAiCompatible(openAiCompatibleEndpoint(base), userKey, u"m"_s, conversation(), std::nullopt))
            : protocol == "responses"
            ? run(sendOpenAiResponses(base, userKey, u"m"_s, conversation(), std::nullopt))
            : run(sendAnthropic(base + u"/"_s, userKey, u"m"_s, conversation(), std::nullopt, false));
        QCOMPARE(outcome(result), expected);
        // Exactly one request: a failure is returned, not retried.
        QCOMPARE(peer.requestCount(), 1);
    }

    void unusableAddresses()
    {
        // Unparsable text, a non-HTTP scheme and the empty string all fail as BadUrl.
        for (const QString &url : {u"not a url"_s, u"ftp://127.0.0.1/v1/chat/completions"_s, u""_s}) {
            const ApiResult<QString> result =
                run(sendOpenAiCompatible(url, userKey, u"m"_s, conversation(), std::nullopt));
            QVERIFY(!result);
            QCOMPARE(result.error().kind(), ApiError::Kind::BadUrl);
        }
        // A well-formed URL to a port with no listener fails only when connecting, as
        // CannotConnect.
        const ApiResult<QString> refused = run(sendOpenAiCompatible(
            u"http://127.0.0.1:%1/v1/chat/completions"_s.arg(freeLocalPort()), userKey, u"m"_s, conversation(),
            std::nullopt));
        QCOMPARE(refused.error().kind(), ApiError::Kind::CannotConnect);
    }

    // A key holding a control character is never put into a header; an endless answer is cut off.
    void hostileKeysAndAnswers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        // A CR/LF pair inside the key is refused before sending, so the peer records no request;
        // the message names the host from the base URL.
        QTest::newRow("key with CRLF") << u"sk\r\nX-Injected: yes"_s << false
                                       << u"error: The key for 127.0.0.1 contains control characters, so it was not sent."_s << 0;
        // DEL (0x7f) counts as a control character as well.
        QTest::newRow("key with DEL") << u"sk\u007f"_s << false
                                      << u"error: The key for 127.0.0.1 contains control characters, so it was not sent."_s << 0;
        // The peer streams a body without end; the client stops at 4 MB and reports it after
        // exactly one request.
        QTest::newRow("endless answer") << u"sk"_s << true
                                        << u"error: The answer from 127.0.0.1 was larger than 4 MB, so it was not read."_s << 1;
    }
    void hostileKeysAndAnswers()
    {
        QFETCH(QString, key);
        QFETCH(bool, endless);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        HttpPeer peer;
        peer.setFallback([endless](const HttpRequest &) {
            return endless ? HttpResponse::endlessBody("{\"choices\":[") : HttpResponse::json(R"({"choices":[]})");
        });
        const QString base = peer.baseUrl().toString() + u"/v1"_s;
        // Every row goes through the responses sender.
        QCOMPARE(outcome(run(sendOpenAiResponses(base, key, u"m"_s, conversation(), std::nullopt))), expected);
        QCOMPARE(peer.requestCount(), requests);
    }

    // A key in a header must not follow a redirect to another host.
    void redirectToAnotherHostNotFollowed()
    {
        HttpPeer elsewhere;
        elsewhere.setFallback([](const HttpRequest &) { return HttpResponse::json(R"({"content":[]})"); });
        HttpPeer provider;
        provider.route("POST", "/v1/messages",
                       HttpResponse::redirect(elsewhere.url(u"/v1/messages"_s).toEncoded(), 307));
        const ApiResult<QString> result = run(sendAnthropic(provider.baseUrl().toString() + u"/v1"_s, userKey,
                                                            u"m"_s, conversation(), std::nullopt, false));
        // The unfollowed redirect is reported as an error, not as an empty success.
        QVERIFY(!result);
        QCOMPARE(provider.requestCount(), 1);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // A provider that redirects to itself without end is given up after a few hops.
    void redirectLoopEnds()
    {
        HttpPeer provider;
        // A 307 back to the same path makes every answer another redirect.
        provider.route("POST", "/v1/messages", HttpResponse::redirect("/v1/messages", 307));
        const ApiResult<QString> result = run(sendAnthropic(provider.baseUrl().toString() + u"/v1"_s, userKey,
                                                            u"m"_s, conversation(), std::nullopt, false));
        QVERIFY(!result);
        QCOMPARE(result.error().description(),
                 u"127.0.0.1 redirected the request more than 10 times, so it was not followed further."_s);
        // The first request plus one per followed redirect: with the limit of 10 named in the
        // message, the peer records 11 requests.
        QCOMPARE(provider.requestCount(), kMaximumRedirects + 1);
    }
};

QTEST_GUILESS_MAIN(LlmRoutingTest)
#include "tst_llmrouting.moc"
