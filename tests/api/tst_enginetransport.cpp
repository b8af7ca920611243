/*
 * Checks how the engine client turns calls into HTTP requests and answers back into results,
 * against HttpPeer, a local server that records what it receives. Each test builds a peer with
 * routes or a fallback answer and points an ApiClient at the peer's base URL. It then drives a
 * request or an endpoint call to completion with run() and compares the outcome string, the error
 * kind and the requests the peer saw. The areas covered are request shape, status mapping,
 * encoding, refusals before sending, transport failures, redirects and the token, size limits,
 * streaming into a sink, and fixed error texts. RecordingSink stands in for a disk that takes
 * streamed answers.
 */
#include "ApiTestSupport.h"
#include "api/AnswerSink.h"
#include "api/LibraryApi.h"
#include "api/MemoriesApi.h"
#include "api/PacksApi.h"
#include "api/ReplyGuard.h"
#include "model/MemoryRecords.h"
#include "support/HttpPeer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>

using namespace olvane::api;
using olvane::api::testing::run;
using namespace olvane::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Hashes what a streamed answer brings; can take its time, or fail, as a disk would.
class RecordingSink : public AnswerSink
{
public:
    // Keeps the announced length as given; streamedAnswerReachesTheSink expects an empty optional
    // when the peer sends no length.
    void begin(std::optional<qint64> total) override { begun = total; }
    // Refuses a piece whole when the running total would pass refuseAfter, and counts none of its
    // bytes. With refuseAfter at 1 MiB and bytes at 1 MiB minus 10, a 100-byte piece returns false
    // and bytes stays where it was.
    bool write(QByteArray piece) override
    {
        if (refuseAfter >= 0 && bytes + piece.size() > refuseAfter)
            return false;
        bytes += piece.size();
        hash.addData(piece);
        // Keeps only the first 1024 bytes for text checks. With 1000 bytes held, a 50-byte piece
        // adds just its first 24.
        if (text.size() < 1024)
            text += piece.left(1024 - text.size());
        // In slow mode each piece adds to the bytes waiting, and hasRoom stays false until the
        // timer clears them. mostWaiting records the peak, so a test can check that the transport
        // paused between pieces.
        if (slow) {
            waiting += piece.size();
            mostWaiting = std::max(mostWaiting, waiting);
            // The disk catches up a moment later.
            QTimer::singleShot(1, this, [this] {
                waiting = 0;
                for (int told = 0; told < tellsOfRoom; ++told)
                    Q_EMIT roomAvailable();
            });
        }
        return true;
    }
    // Reports room only when no bytes are pending since the last timer.
    bool hasRoom() const override { return waiting == 0; }
    // Shows up in the error as "The answer could not be saved: disk full" once write returns
    // false.
    QString failure() const override { return QStringLiteral("disk full"); }

    // Empty until begin is called; holds the announced total, or an empty optional when none was
    // given.
    std::optional<qint64> begun;
    // Counts only the bytes write accepted.
    qint64 bytes = 0;
    // Compared against the sender's SHA-256, so the order and content of the pieces both count.
    QCryptographicHash hash{QCryptographicHash::Sha256};
    QByteArray text; // the first bytes
    bool slow = false;
    int tellsOfRoom = 1; // a sink written on another thread may tell of room once per piece
    // A value below zero means never refuse.
    qint64 refuseAfter = -1;
    // The bytes written since the last timer cleared them; zero means there is room.
    qint64 waiting = 0;
    // The largest backlog seen, checked against 64 KiB.
    qint64 mostWaiting = 0;
};

// Folds a result into one comparable string: "ok: " plus the body read as UTF-8, or "error: " plus
// the description. An empty 404 gives "error: HTTP 404: ".
QString outcome(const ApiResult<QByteArray> &result)
{
    if (!result)
        return QStringLiteral("error: ") + result.error().description();
    return QStringLiteral("ok: ") + QString::fromUtf8(*result);
}

} // namespace

// Each slot is one behaviour; a slot ending in _data feeds rows to the slot of the same name
// without the suffix.
class EngineTransportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a path added to the peer's URL, a token, a method, and a body (Undefined
    // means none). It also gives the raw target and the Authorization value the peer must see.
    void requestShape_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("authorization");

        // Undefined marks the absence of a body, apart from a JSON null; requestShape turns it
        // into an empty optional.
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("GET without body") << QString() << QStringLiteral("tok") << QByteArray("GET") << none
                                          << QByteArray("/health") << QByteArray("Bearer tok");
        QTest::newRow("POST with body") << QString() << QStringLiteral("tok") << QByteArray("POST")
                                        << QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}) << QByteArray("/health")
                                        << QByteArray("Bearer tok");
        // The peer trims header values, so "Bearer " shows as "Bearer".
        QTest::newRow("empty token still sent") << QString() << QString() << QByteArray("GET") << none
                                                << QByteArray("/health") << QByteArray("Bearer");
        // Writes without a body must still go out with no Content-Type and an empty body.
        for (const char *method : {"POST", "PATCH", "DELETE"})
            QTest::newRow(QByteArray("bodiless ") + method) << QString() << QStringLiteral("tok") << QByteArray(method)
                                                           << none << QByteArray("/health") << QByteArray("Bearer tok");
        // The base path "/engine" is kept and "/health" is added after it, giving "/engine/health"
        // instead of replacing the path.
        QTest::newRow("base URL with a path") << QStringLiteral("/engine") << QStringLiteral("tok") << QByteArray("GET")
                                              << none << QByteArray("/engine/health") << QByteArray("Bearer tok");
    }

    void requestShape()
    {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QByteArray, method);
        QFETCH(QJsonValue, body);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, authorization);

        HttpPeer peer;
        // Every path gets "{}", so any well-formed request ends as "ok: {}".
        peer.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        ApiClient api;
        // The base is added as plain text; an empty QString leaves the peer's root.
        api.setBaseUrl(peer.baseUrl().toString() + base);
        api.setAdminToken(token);
        const auto sentBody = body.isUndefined() ? std::nullopt : std::optional<QJsonValue>(body);
        QCOMPARE(outcome(run(api.request(QStringLiteral("/health"), method, sentBody))), QStringLiteral("ok: {}"));

        const HttpRequest request = peer.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Authorization"), authorization);
        // With no body, no Content-Type may be sent; with a body, the JSON must come back equal to
        // what was given.
        if (body.isUndefined()) {
            QVERIFY(!request.hasHeader("Content-Type"));
            QVERIFY(request.body.isEmpty());
        } else {
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(QJsonDocument::fromJson(request.body).object(), body.toObject());
        }
    }

    // The kind column holds -1 for a success, which skips the kind check.
    void statuses_data()
    {
        QTest::addColumn<HttpResponse>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("kind");

        const int none = -1;
        const int http = int(ApiError::Kind::Http);
        QTest::newRow("200") << HttpResponse::json("[1]") << QStringLiteral("ok: [1]") << none;
        QTest::newRow("204 empty") << HttpResponse::text("", 204) << QStringLiteral("ok: ") << none;
        // 399 still counts as a success, so failure starts at 400.
        QTest::newRow("399 is success") << HttpResponse::text("fine", 399) << QStringLiteral("ok: fine") << none;
        QTest::newRow("400 fails") << HttpResponse::text("bad input", 400) << QStringLiteral("error: HTTP 400: bad input") << http;
        QTest::newRow("404 empty body") << HttpResponse::text("", 404) << QStringLiteral("error: HTTP 404: ") << http;
        // A JSON error body is shown as raw text, not parsed for its error field.
        QTest::newRow("JSON error body kept whole") << HttpResponse::json("{\"error\":\"no\"}", 409)
                                                    << QStringLiteral("error: HTTP 409: {\"error\":\"no\"}") << http;
        // Bytes that are not UTF-8 are not shown; the description repeats "HTTP 502" in their
        // place.
        QTest::newRow("body not UTF-8") << HttpResponse::text("\xff\xfe\xfd", 502) << QStringLiteral("error: HTTP 502: HTTP 502")
                                        << http;
        QTest::newRow("UTF-8 body") << HttpResponse::text("caf\xc3\xa9 \xe2\x80\x94", 500)
                                    << QStringLiteral("error: HTTP 500: caf\u00e9 \u2014") << http;
    }

    void statuses()
    {
        QFETCH(HttpResponse, reply);
        QFETCH(QString, expected);
        QFETCH(int, kind);

        HttpPeer peer;
        // The reply is captured by value, so the lambda keeps its own copy after the row's
        // variable goes away.
        peer.setFallback([reply](const HttpRequest &) { return reply; });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        const ApiResult<QByteArray> result = run(api.request(QStringLiteral("/x"), "GET"));
        QCOMPARE(outcome(result), expected);
        // Only failing rows read error(); success rows never touch it.
        if (kind >= 0)
            QCOMPARE(int(result.error().kind()), kind);
    }

    // Identifiers and search texts reach the engine as one segment or one value, however
    // they are spelled; the raw target shows QUrl did not decode them again.
    void encoding_data()
    {
        // Each row gives one path segment, one query value and the exact raw target expected.
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("queryValue");
        QTest::addColumn<QByteArray>("target");

        // The slash inside the identifier is sent as %2F, so the engine sees one segment and not
        // two.
        QTest::newRow("slash stays inside the segment") << QStringLiteral("a/b") << QStringLiteral("x")
                                                        << QByteArray("/v1/memories/a%2Fb?q=x");
        QTest::newRow("traversal is one segment") << QStringLiteral("../admin") << QStringLiteral("x")
                                                  << QByteArray("/v1/memories/..%2Fadmin?q=x");
        QTest::newRow("R&D") << QStringLiteral("id") << QStringLiteral("R&D") << QByteArray("/v1/memories/id?q=R%26D");
        QTest::newRow("C++") << QStringLiteral("id") << QStringLiteral("C++") << QByteArray("/v1/memories/id?q=C%2B%2B");
        // "?" and "#" in a segment are escaped so they do not start a query or fragment. In the
        // value, "=" is escaped and the space becomes %20, not "+".
        QTest::newRow("= # ? and space") << QStringLiteral("a?b#c") << QStringLiteral("a=b #?")
                                         << QByteArray("/v1/memories/a%3Fb%23c?q=a%3Db%20%23%3F");
        // "%" itself becomes %25, and a non-ASCII letter is sent as its UTF-8 bytes in percent
        // form.
        QTest::newRow("percent and non-ASCII") << QStringLiteral("50%") << QStringLiteral("\u00e9")
                                               << QByteArray("/v1/memories/50%25?q=%C3%A9");
    }

    void encoding()
    {
        QFETCH(QString, segment);
        QFETCH(QString, queryValue);
        QFETCH(QByteArray, target);

        HttpPeer peer;
        peer.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        // EnginePath adds one escaped segment and one query pair to the fixed prefix. result() can
        // fail, as it does for dot and empty segments in refusedBeforeSending, so it is checked
        // before use.
        const ApiResult<QString> path =
            EnginePath(QLatin1StringView("/v1/memories")).segment(segment).query(QLatin1StringView("q"), queryValue).result();
        QVERIFY(path);
        QVERIFY(run(api.request(*path, "GET")));
        // The raw target is compared byte for byte, so any re-decoding or re-encoding would fail
        // here.
        QCOMPARE(peer.lastRequest().target, target);
    }

    // A null base means use the peer's URL. The number is passed as the fourth argument of
    // saveTrait: a NaN is refused as Encoding, while the other rows are refused as BadUrl.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("kind");

        const int badUrl = int(ApiError::Kind::BadUrl);
        QTest::newRow("dot segment") << QString() << QStringLiteral(".") << 1.0 << badUrl;
        QTest::newRow("dot-dot segment") << QString() << QStringLiteral("..") << 1.0 << badUrl;
        QTest::newRow("empty segment") << QString() << QString() << 1.0 << badUrl;
        QTest::newRow("base URL not a URL") << QStringLiteral("not a url") << QStringLiteral("id") << 1.0 << badUrl;
        // A host and port with no scheme are refused, not guessed into a URL.
        QTest::newRow("base URL without scheme") << QStringLiteral("127.0.0.1:8080") << QStringLiteral("id") << 1.0 << badUrl;
        QTest::newRow("number not finite") << QString() << QStringLiteral("id") << std::numeric_limits<double>::quiet_NaN()
                                           << int(ApiError::Kind::Encoding);
    }

    void refusedBeforeSending()
    {
        QFETCH(QString, base);
        QFETCH(QString, segment);
        QFETCH(double, number);
        QFETCH(int, kind);

        HttpPeer peer;
        ApiClient api;
        // isNull separates the default QString() from a base the row gave.
        api.setBaseUrl(base.isNull() ? peer.baseUrl().toString() : base);
        // Goes through a real endpoint so the whole path from argument to request is covered.
        const ApiResult<void> result =
            run(LibraryApi(&api).saveTrait(segment, QStringLiteral("k"), QStringLiteral("v"), number, QStringLiteral("explicit")));
        // The call must fail with the row's kind and a readable description.
        QVERIFY(!result);
        QCOMPARE(int(result.error().kind()), kind);
        QVERIFY(!result.error().description().isEmpty());
        // Waits so any stray request has time to reach the peer before it is counted.
        QTest::qWait(50);
        QCOMPARE(peer.requestCount(), 0);
    }

    // A page path's slashes are route steps, so a step that would move along the route ("." or
    // "..") or an empty one is refused whole; a dot inside a segment is only a character.
    void pagePathSteps_data()
    {
        // An empty target means the path must be refused before sending.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("target"); // empty: refused, nothing sent

        QTest::newRow("dot-dot segment") << QStringLiteral("notes/../admin") << QByteArray();
        QTest::newRow("leading dot-dot") << QStringLiteral("../x") << QByteArray();
        QTest::newRow("whole dot") << QStringLiteral(".") << QByteArray();
        QTest::newRow("dot segment at the end") << QStringLiteral("notes/.") << QByteArray();
        QTest::newRow("empty segment") << QStringLiteral("notes//plan") << QByteArray();
        QTest::newRow("leading slash") << QStringLiteral("/notes") << QByteArray();
        QTest::newRow("trailing slash") << QStringLiteral("notes/") << QByteArray();
        QTest::newRow("empty path") << QString() << QByteArray();
        // Dots that are not a whole segment are sent as they are.
        QTest::newRow("dots inside a segment") << QStringLiteral("v1.2/...x/a..") << QByteArray("/v1/pages/v1.2/...x/a..");
        // The "%" in "%2E" is escaped to %25, so the engine gets the literal text and never a ".."
        // step.
        QTest::newRow("encoded dots stay encoded") << QStringLiteral("%2E%2E/x") << QByteArray("/v1/pages/%252E%252E/x");
        // The apostrophe, colon and plus are left readable in the path.
        QTest::newRow("readable sub-delimiters") << QStringLiteral("people/o'neil:a+b") << QByteArray("/v1/pages/people/o'neil:a+b");
    }

    void pagePathSteps()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, target);

        HttpPeer peer;
        // Every path gets 404, so a sent request fails too; status 404 proves a request was made.
        peer.setFallback([](const HttpRequest &) { return HttpResponse::text("no such page", 404); });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        const ApiResult<olvane::model::PageDetail> result = run(LibraryApi(&api).page(path, false));
        QVERIFY(!result);
        // A refused path needs BadUrl and no request; an accepted one needs the 404 and the exact
        // target.
        if (target.isEmpty()) {
            QCOMPARE(result.error().kind(), ApiError::Kind::BadUrl);
            QTest::qWait(50);
            QCOMPARE(peer.requestCount(), 0);
        } else {
            QCOMPARE(result.error().status(), 404);
            QCOMPARE(peer.lastRequest().target, target);
        }
    }

    // Walks one client through refused, dropped, timed-out and cancelled requests; only the first
    // and third count as unreachable.
    void transportFailures()
    {
        HttpPeer peer;
        peer.route("GET", "/slow", HttpResponse::json("{}").after(2s));
        peer.route("GET", "/drop", HttpResponse::drop());
        ApiClient api;
        // 200 ms is well below the 2 s delay on /slow, so that request times out.
        api.transport().setTransferTimeout(200ms);

        // Nothing listens on a free local port, so the connection is refused and reported as
        // CannotConnect.
        api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLocalPort()));
        ApiResult<QByteArray> refused = run(api.request(QStringLiteral("/health"), "GET"));
        QCOMPARE(refused.error().kind(), ApiError::Kind::CannotConnect);
        QVERIFY(refused.error().isUnreachable());

        api.setBaseUrl(peer.baseUrl().toString());
        // The peer closes the connection without answering, which must read as ConnectionLost.
        ApiResult<QByteArray> dropped = run(api.request(QStringLiteral("/drop"), "GET"));
        QCOMPARE(dropped.error().kind(), ApiError::Kind::ConnectionLost);

        // Qt ends both a time-out and an abort as "operation cancelled"; they must not read alike.
        ApiResult<QByteArray> slow = run(api.request(QStringLiteral("/slow"), "GET"));
        QCOMPARE(slow.error().kind(), ApiError::Kind::TimedOut);
        QVERIFY(slow.error().isUnreachable());

        // Restores the default timeout so the next failure can only come from the cancel at 100
        // ms, long before the 2 s answer.
        api.transport().setTransferTimeout(EngineTransport::defaultTransferTimeout);
        auto pending = api.request(QStringLiteral("/slow"), "GET");
        QTimer::singleShot(100ms, &api, [&api] { api.cancelRequests(); });
        ApiResult<QByteArray> cancelled = run(std::move(pending));
        QCOMPARE(cancelled.error().kind(), ApiError::Kind::Cancelled);
        // A cancel the user asked for is not a sign that the engine is down.
        QVERIFY(!cancelled.error().isUnreachable());
    }

    // The admin token may follow a redirect on the same origin, never to another host.
    void redirects()
    {
        HttpPeer engine;
        HttpPeer elsewhere;
        elsewhere.setFallback([](const HttpRequest &) { return HttpResponse::json("\"stolen\""); });
        // An absolute URL on the engine's own origin, so the token may follow it.
        const QByteArray sameOrigin = engine.baseUrl().toEncoded() + "/moved";
        // "localhost" is another origin than "127.0.0.1", though it is the same machine.
        const QByteArray otherHost = "http://localhost:" + QByteArray::number(elsewhere.port()) + "/x";
        engine.route("GET", "/old", HttpResponse::redirect(sameOrigin));
        engine.route("GET", "/moved", HttpResponse::json("\"here\""));
        engine.route("GET", "/away", HttpResponse::redirect(otherHost));

        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        api.setAdminToken(QStringLiteral("secret-token"));

        // /old redirects to /moved on the same origin; the answer arrives and /moved received the
        // Bearer token.
        QCOMPARE(outcome(run(api.request(QStringLiteral("/old"), "GET"))), QStringLiteral("ok: \"here\""));
        QCOMPARE(engine.requests("GET", "/moved").value(0).header("Authorization"), QByteArray("Bearer secret-token"));

        // The redirect to another origin is refused as Other. The description names the target
        // host but never the token, and the other peer gets no request.
        const ApiResult<QByteArray> away = run(api.request(QStringLiteral("/away"), "GET"));
        QVERIFY(!away);
        QCOMPARE(away.error().kind(), ApiError::Kind::Other);
        QVERIFY2(away.error().description().contains(QLatin1String("localhost")), qPrintable(away.error().description()));
        QVERIFY(!away.error().description().contains(QLatin1String("secret-token")));
        QTest::qWait(50);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // Redirects on the same origin are followed a few times; a loop ends with one sentence
    // instead of running on.
    void redirectLoopsEnd_data()
    {
        // hops is the hop number that gets the final answer; requests is how many requests the
        // engine must have seen.
        QTest::addColumn<int>("hops"); // redirects before the answer; -1: never ends
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        const QString loop = QStringLiteral("error: The server redirected the request more than 10 times, so it was not followed further.");
        // Hops 0 through kMaximumRedirects are each asked once, so there are kMaximumRedirects + 1
        // requests and the last one answers.
        QTest::newRow("as many as allowed") << kMaximumRedirects << QStringLiteral("ok: \"end\"") << kMaximumRedirects + 1;
        // One hop past the limit: the client stops after the same kMaximumRedirects + 1 requests
        // and never asks the final target.
        QTest::newRow("one more") << kMaximumRedirects + 1 << loop << kMaximumRedirects + 1;
        // With -1 no hop ever matches, since hop numbers start at 0 and only grow.
        QTest::newRow("endless loop") << -1 << loop << kMaximumRedirects + 1;
    }
    void redirectLoopsEnd()
    {
        QFETCH(int, hops);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        HttpPeer engine;
        engine.route("GET", "/loop", [hops](const HttpRequest &request) {
            // The first request has no hop parameter; toInt of the empty text gives 0.
            const int hop = request.query().queryItemValue(QStringLiteral("hop")).toInt();
            if (hop == hops)
                return HttpResponse::json("\"end\"");
            // A relative redirect to the next hop on the same origin.
            return HttpResponse::redirect("/loop?hop=" + QByteArray::number(hop + 1));
        });
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        QCOMPARE(outcome(run(api.request(QStringLiteral("/loop"), "GET"))), expected);
        QCOMPARE(engine.requestCount(), requests);
    }

    // A write redirected with 307 or 308 is sent again as it was; 301, 302 and 303 turn it into
    // a GET without a body, as browsers do.
    void redirectedWrites_data()
    {
        // The method and body columns give what the second request must carry.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("307 keeps the write") << 307 << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::newRow("308 keeps the write") << 308 << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::newRow("302 reads instead") << 302 << QByteArray("GET") << QByteArray();
        QTest::newRow("303 reads instead") << 303 << QByteArray("GET") << QByteArray();
    }
    void redirectedWrites()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        HttpPeer engine;
        // Only POST /old is routed; the fallback answers the follow-up whatever its method.
        engine.route("POST", "/old", HttpResponse::redirect("/new", status));
        engine.setFallback([](const HttpRequest &) { return HttpResponse::json("\"moved\""); });
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        api.setAdminToken(QStringLiteral("t"));
        QCOMPARE(outcome(run(api.request(QStringLiteral("/old"), "POST", QJsonObject{{QStringLiteral("a"), 1}}))),
                 QStringLiteral("ok: \"moved\""));
        // Exactly one redirect is followed. The second request is checked for the method and body
        // the status implies, and it still carries the token.
        QCOMPARE(engine.requestCount(), 2);
        const HttpRequest next = engine.requests().at(1);
        QCOMPARE(next.method, method);
        QCOMPARE(next.path(), QByteArray("/new"));
        QCOMPARE(next.body, body);
        QCOMPARE(next.header("Authorization"), QByteArray("Bearer t"));
    }

    // An answer that never ends, or announces more than the request may read, is cut off with
    // one sentence; an answer within the limit is read whole.
    void answerSizeLimits_data()
    {
        // POST answers get the 4 MB record limit, even a failing 500; GET answers here get the 16
        // MB list limit.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("expected");

        const QString recordTooLarge = QStringLiteral("error: The server\u2019s answer was larger than 4 MB, so it was not read.");
        const QString listTooLarge = QStringLiteral("error: The server\u2019s answer was larger than 16 MB, so it was not read.");
        QTest::newRow("endless answer to a write") << QByteArray("POST") << HttpResponse::endlessBody("[1,") << recordTooLarge;
        QTest::newRow("endless failed answer") << QByteArray("POST") << HttpResponse::endlessBody("x", 500) << recordTooLarge;
        QTest::newRow("endless list") << QByteArray("GET") << HttpResponse::endlessBody("{},") << listTooLarge;
        HttpResponse announced = HttpResponse::json("[]");
        // The body is only "[]", but the announced 100000000 bytes pass 16 MB, so the answer is
        // refused on the header alone.
        announced.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000000")));
        QTest::newRow("announced length past the limit") << QByteArray("GET") << announced << listTooLarge;
        // 4*1024*1024 - 2 letters plus two quotes make exactly 4,194,304 bytes. The answer is read
        // whole, so the limit itself is allowed.
        const QByteArray fourMegabytes = '"' + QByteArray(4 * 1024 * 1024 - 2, 'a') + '"';
        QTest::newRow("record of exactly the limit") << QByteArray("POST") << HttpResponse::json(fourMegabytes)
                                                     << QStringLiteral("ok: ") + QString::fromLatin1(fourMegabytes);
    }
    void answerSizeLimits()
    {
        QFETCH(QByteArray, method);
        QFETCH(HttpResponse, answer);
        QFETCH(QString, expected);
        HttpPeer peer;
        peer.route(method, "/answer", answer);
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        QCOMPARE(outcome(run(api.request(QStringLiteral("/answer"), method))), expected);
    }

    // A token that holds a control character would add or end header lines: it is never sent.
    void adminTokenWithControlCharacters_data()
    {
        // An empty sent value means the token must be refused with nothing sent.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("sent"); // empty: refused, nothing sent
        // A CR LF pair would start a second header line.
        QTest::newRow("injected header") << QStringLiteral("abc\r\nX-Injected: yes") << QByteArray();
        QTest::newRow("line feed inside") << QStringLiteral("ab\nc") << QByteArray();
        QTest::newRow("NUL") << QStringLiteral("ab") + QChar(0) + QStringLiteral("c") << QByteArray();
        // U+0085 is a C1 control and is refused like the ASCII ones.
        QTest::newRow("C1 control") << QStringLiteral("ab\u0085c") << QByteArray();
        // Whitespace at the ends is trimmed before the check, so a trailing line feed is allowed.
        QTest::newRow("trailing line feed is trimmed") << QStringLiteral("abc\n") << QByteArray("Bearer abc");
        QTest::newRow("spaces around are trimmed") << QStringLiteral("  abc\t") << QByteArray("Bearer abc");
    }
    void adminTokenWithControlCharacters()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, sent);
        HttpPeer peer;
        peer.route("POST", "/v1/memories", HttpResponse::json("{}", 201));
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        api.setAdminToken(token);
        const ApiResult<QByteArray> result =
            run(api.request(QStringLiteral("/v1/memories"), "POST", QJsonValue(QJsonObject{{QStringLiteral("content"), QStringLiteral("x")}})));
        // A refused token gives one fixed sentence and no request. An accepted one arrives
        // trimmed, with the body unchanged and no extra header.
        if (sent.isEmpty()) {
            QCOMPARE(outcome(result), QStringLiteral("error: The admin token contains control characters, so it was not sent."));
            QTest::qWait(50);
            QCOMPARE(peer.requestCount(), 0);
        } else {
            QVERIFY(result);
            QCOMPARE(peer.lastRequest().header("Authorization"), sent);
            QCOMPARE(peer.lastRequest().body, QByteArray("{\"content\":\"x\"}"));
            QVERIFY(!peer.lastRequest().hasHeader("X-Injected"));
        }
    }

    // The endpoint areas pick the limit by what the answer is: a record or a write's answer 4 MB,
    // any list 16 MB, a pack of chosen memories 64 MB.
    void endpointAreasPickTheirLimits()
    {
        // Every path answers without end, so each call hits its own limit, and the size in the
        // message shows which limit was picked.
        HttpPeer peer;
        peer.setFallback([](const HttpRequest &) { return HttpResponse::endlessBody("{},"); });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        const auto tooLarge = [](const char *size) {
            return QStringLiteral("The server\u2019s answer was larger than %1, so it was not read.").arg(QLatin1String(size));
        };
        struct Case {
            const char *name;
            std::function<QCoro::Task<QString>()> call;
            QString expected;
        };
        // Awaits the task and returns its error description, or "no error". The task is taken by
        // value so it can be moved into co_await.
        const auto errorOf = [](auto task) -> QCoro::Task<QString> {
            const auto result = co_await std::move(task);
            co_return result ? QStringLiteral("no error") : result.error().description();
        };
        const QList<Case> cases{
            {"record read through a context",
             [&] { return errorOf(RequestContext(&api).get<olvane::model::HealthResponse>(u"/health"_s)); }, tooLarge("4 MB")},
            {"answer to a write", [&] { return errorOf(MemoriesApi(&api).applyLifecycle()); }, tooLarge("4 MB")},
            {"list", [&] { return errorOf(MemoriesApi(&api).searchMemories(u"q"_s, 5)); }, tooLarge("16 MB")},
            {"pack of chosen memories", [&] { return errorOf(PacksApi(&api).exportFrozenPackData(u"p"_s, {u"m1"_s})); }, tooLarge("64 MB")},
        };
        // run drives each task to completion; QVERIFY2 names the case that failed.
        for (const Case &row : cases)
            QVERIFY2(run(row.call()) == row.expected, row.name);
    }

    // A streamed answer reaches its sink whole, past every limit, however slowly the sink takes
    // it; the transport reads nothing while the sink has no room.
    void streamedAnswerReachesTheSink_data()
    {
        // Rows vary whether a length is announced, whether the sink is slow, and how many room
        // signals each pause sends.
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("slowSink");
        QTest::addColumn<int>("tellsOfRoom");
        QTest::newRow("with a length") << true << false << 1;
        QTest::newRow("without a length") << false << false << 1;
        QTest::newRow("slow sink") << true << true << 1;
        QTest::newRow("slow sink telling of room thrice") << true << true << 3;
    }
    void streamedAnswerReachesTheSink()
    {
        QFETCH(bool, announced);
        QFETCH(bool, slowSink);
        QFETCH(int, tellsOfRoom);
        // 20 MiB + 7 is 20,971,527 bytes, past the 16 MiB list limit. That is 209 full pieces of
        // 100000 and a last piece of 71,527.
        static constexpr qint64 size = 20 * 1024 * 1024 + 7; // past the list limit
        HttpPeer peer;
        // Shared by the generator and the test, so the bytes sent can be compared with the bytes
        // the sink hashed.
        auto sentHash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
        peer.route("POST", "/v1/packs/export", [&](const HttpRequest &) {
            // Each request gets its own offset, shared across generator calls. The letter changes
            // with the offset, so lost or reordered pieces change the hash.
            auto made = std::make_shared<qint64>(0);
            // A length of -1 sends no Content-Length.
            return HttpResponse::streamed(announced ? size : -1, [made, sentHash] {
                const qint64 length = qMin<qint64>(size - *made, 100000);
                QByteArray piece(length, char('a' + *made % 26));
                *made += length;
                sentHash->addData(piece);
                return piece;
            });
        });
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        auto sink = std::make_shared<RecordingSink>();
        sink->slow = slowSink;
        sink->tellsOfRoom = tellsOfRoom;
        const ApiResult<void> result = run(PacksApi(&api).exportPack(u"olvane"_s, false, sink));
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
        // begin receives the total only when the peer announced one.
        QCOMPARE(sink->begun, announced ? std::optional<qint64>(size) : std::nullopt);
        QCOMPARE(sink->bytes, size);
        QCOMPARE(sink->hash.result(), sentHash->result());
        // A slow sink never holds more than 64 KiB unwritten, so the transport waits for room
        // instead of reading ahead.
        if (slowSink)
            QVERIFY2(sink->mostWaiting <= 64 * 1024, qPrintable(QString::number(sink->mostWaiting)));
        // With false as the second argument, the request body asks for mode "live".
        QCOMPARE(QJsonDocument::fromJson(peer.lastRequest().body).object().value(u"mode"_s).toString(), u"live"_s);
    }

    // What is not a success is no pack: a failure keeps the record limit for its text, a sink
    // that cannot write ends the answer, and an answer shorter than announced is no whole pack.
    void streamedAnswerFailures_data()
    {
        // An empty expected text means the export must succeed.
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<qint64>("refuseAfter"); // the sink fails past this many bytes (-1: never)
        QTest::addColumn<QString>("expected");
        QTest::newRow("endless failure") << HttpResponse::endlessBody("x", 500) << qint64(-1)
                                         << QStringLiteral("The server\u2019s answer was larger than 4 MB, so it was not read.");
        QTest::newRow("short failure") << HttpResponse::text("no space", 507) << qint64(-1) << QStringLiteral("HTTP 507: no space");
        // The sink refuses past 1 MiB, and the error carries the sink's own failure text.
        QTest::newRow("sink fails") << HttpResponse::endlessBody("{}") << qint64(1024 * 1024)
                                    << QStringLiteral("The answer could not be saved: disk full");
        // The peer announces 10 MiB but drops the connection after 3 MiB, so the sink gets less
        // than announced and the export fails as a lost connection.
        HttpResponse cut = HttpResponse::streamed(10 * 1024 * 1024, [] { return QByteArray(65536, 'p'); });
        cut.dropAfter = 3 * 1024 * 1024;
        QTest::newRow("cut short") << cut << qint64(-1) << QStringLiteral("The connection to the server was lost.");
        // A 204 with no body is a success, even though nothing is written.
        QTest::newRow("empty success saves nothing") << HttpResponse::text("", 204) << qint64(-1) << QString();
    }
    void streamedAnswerFailures()
    {
        QFETCH(HttpResponse, answer);
        QFETCH(qint64, refuseAfter);
        QFETCH(QString, expected);
        HttpPeer peer;
        peer.route("POST", "/v1/packs/export", answer);
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        auto sink = std::make_shared<RecordingSink>();
        sink->refuseAfter = refuseAfter;
        const ApiResult<void> result = run(PacksApi(&api).exportPack(u"olvane"_s, false, sink));
        QCOMPARE(result ? QString() : result.error().description(), expected);
        // A failure status must leave the sink with no bytes when the sink itself never refused.
        if (refuseAfter < 0 && answer.status >= 400)
            QCOMPARE(sink->bytes, 0);
    }

    // A streamed answer and a body read from a device follow a redirect on the same origin with
    // the token, the body sent again whole; never to another host.
    void streamingFollowsRedirectsOnlyHome()
    {
        HttpPeer engine;
        HttpPeer elsewhere;
        elsewhere.setFallback([](const HttpRequest &) { return HttpResponse::json("{}"); });
        engine.route("POST", "/old", HttpResponse::redirect("/new", 307));
        engine.route("POST", "/new", HttpResponse::json("\"moved\""));
        engine.route("POST", "/away", HttpResponse::redirect("http://localhost:" + QByteArray::number(elsewhere.port()) + "/x", 307));
        ApiClient api;
        api.setBaseUrl(engine.baseUrl().toString());
        api.setAdminToken(u"secret-token"_s);
        const RequestContext requests(&api);

        // 3 MiB of letters wrapped as a JSON array, 3,145,732 bytes in all, sent from a read-only
        // buffer.
        const QByteArray large = QByteArray(3 * 1024 * 1024, 'b').prepend("[\"").append("\"]");
        auto device = std::make_shared<QBuffer>();
        device->setData(large);
        device->open(QIODevice::ReadOnly);
        // The 307 sends the POST again, so both requests must carry the whole device body.
        QCOMPARE(outcome(run(requests.requestFromDevice(u"/old"_s, "POST", device))), QStringLiteral("ok: \"moved\""));
        QCOMPARE(engine.requestCount(), 2);
        // Both the first request and the redirected one carry the same body, the JSON content type
        // and the token.
        for (const HttpRequest &request : engine.requests()) {
            QCOMPARE(request.body, large);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer secret-token"));
        }

        auto sink = std::make_shared<RecordingSink>();
        // The same 307 path for a streamed answer: the sink gets the final text and the repeated
        // request keeps the JSON body.
        QVERIFY(run(requests.requestIntoSink(u"/old"_s, "POST", QJsonObject{{u"a"_s, 1}}, sink)));
        QCOMPARE(sink->text, QByteArray("\"moved\""));
        QCOMPARE(engine.requests().last().body, QByteArray(R"({"a":1})"));

        // A 307 to another origin fails and names the host, and the other peer receives nothing.
        const ApiResult<void> away = run(requests.requestIntoSink(u"/away"_s, "POST", std::nullopt, sink));
        QVERIFY(!away);
        QVERIFY(away.error().description().contains(u"localhost"_s));
        QTest::qWait(50);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // A pack file saved with a byte order mark reaches the engine without it.
    void packImportDropsAByteOrderMark()
    {
        HttpPeer peer;
        peer.route("POST", "/v1/import", HttpResponse::json(R"({"imported":1})"));
        ApiClient api;
        api.setBaseUrl(peer.baseUrl().toString());
        // The result is not checked; only the body the engine received matters here.
        run(PacksApi(&api).importPack("\xEF\xBB\xBF{\"name\":\"p\"}", PackImportMode::Merge, true));
        QCOMPARE(peer.requestCount(), 1);
        const QByteArray body = peer.lastRequest().body;
        // The pack appears as a JSON object after mode and confirm, with no stray bytes before it,
        // so the whole body parses.
        QCOMPARE(body, QByteArray(R"({"mode":"merge","confirm":true,"pack":{"name":"p"}})"));
        QVERIFY(QJsonDocument::fromJson(body).isObject());
    }

    // Pins the exact sentences users see. An HTTP error with empty text still ends in a colon and
    // a space.
    void errorTexts()
    {
        QCOMPARE(ApiError::http(404, QString()).description(), QStringLiteral("HTTP 404: "));
        QCOMPARE(ApiError::proxyUnavailable().description(),
                 QStringLiteral("No LLM is reachable: the server proxy is disabled and no direct API key is set. Open Settings "
                                "\u2192 Assistant LLM to add a key (or enable [proxy] in config.toml). Showing memory-only results."));
    }
};

// Runs without a GUI application, but still with a Qt event loop for the sockets and timers these
// tests use.
QTEST_GUILESS_MAIN(EngineTransportTest)
#include "tst_enginetransport.moc"
