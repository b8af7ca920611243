/*
 * Exercises the HttpPeer test server with real Qt clients: QNetworkAccessManager for ordinary
 * requests and a raw QTcpSocket where exact wire bytes matter. Each test builds its own peer and
 * registers routes, either as canned HttpResponse values or as handler lambdas that see the
 * incoming HttpRequest. It then sends requests and checks two things: what the client received,
 * and what the peer recorded (count, method, raw target, headers, body). The private finished
 * helper runs the event loop until a reply completes, so the checks after it always look at a
 * finished reply.
 */
#include "support/HttpPeer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace olvane::test;
using namespace std::chrono_literals;

class HttpPeerTest : public QObject
{
    Q_OBJECT

    QNetworkReply *finished(QNetworkReply *reply)
    {
        // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function on failure. Running it
        // inside an immediately invoked void lambda lets this helper still return a pointer. On
        // timeout the unfinished reply is returned and the caller's own checks fail.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000); }();
        return reply;
    }

private Q_SLOTS:
    void recordsRequestsAsSent()
    {
        HttpPeer peer;
        QVERIFY(peer.isListening());
        peer.route("POST", "/v1/a%2Fb", HttpResponse::json(R"({"ok":true})", 201));
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(peer.baseUrl().toString() + QStringLiteral("/v1/a%2Fb?q=%26x%3D1&y=+")));
        request.setRawHeader("X-Custom-Thing", "value");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(finished(nam.post(request, QByteArrayLiteral("{\"a\":1}"))));

        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->readAll(), QByteArrayLiteral(R"({"ok":true})"));
        QCOMPARE(peer.requestCount(), 1);
        const HttpRequest got = peer.lastRequest();
        QCOMPARE(got.method, QByteArrayLiteral("POST"));
        QCOMPARE(got.target, QByteArrayLiteral("/v1/a%2Fb?q=%26x%3D1&y=+"));
        QCOMPARE(got.path(), QByteArrayLiteral("/v1/a%2Fb"));
        // path() drops the query. query() only turns q=%26x%3D1 into "&x=1" when asked for
        // FullyDecoded.
        QCOMPARE(got.query().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("&x=1"));
        QCOMPARE(got.header("x-custom-THING"), QByteArrayLiteral("value"));
        QVERIFY(!got.hasHeader("X-Absent"));
        QCOMPARE(got.body, QByteArrayLiteral("{\"a\":1}"));
        QCOMPARE(peer.requests("POST", "/v1/a%2Fb").size(), 1);
    }

    void matchesRoutes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // No route has this exact target, so the request falls back to the path-only "/items"
        // route registered first.
        QTest::newRow("path ignores query") << QStringLiteral("/items?page=2") << 200 << QByteArray("any");
        // A route whose target includes the query is preferred over the path-only one, even though
        // "/items" was registered earlier.
        QTest::newRow("exact query wins") << QStringLiteral("/items?page=1") << 200 << QByteArray("first");
        // An unmatched request gets 404 with body "not found".
        QTest::newRow("unknown path") << QStringLiteral("/nothing") << 404 << QByteArray("not found");
        // The handler route echoes the full target, query included, with status 202.
        QTest::newRow("handler") << QStringLiteral("/echo?x=y") << 202 << QByteArray("/echo?x=y");
    }
    void matchesRoutes()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpPeer peer;
        peer.route("GET", "/items", HttpResponse::text("any"));
        peer.route("GET", "/items?page=1", HttpResponse::text("first"));
        peer.route("GET", "/echo", [](const HttpRequest &r) { return HttpResponse::text(r.target, 202); });
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(finished(nam.get(QNetworkRequest(peer.url(target)))));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->readAll(), body);
    }

    void keepsConnectionsAliveAcrossRequests()
    {
        HttpPeer peer;
        peer.route("GET", "/a", HttpResponse::text("a"));
        QNetworkAccessManager nam;
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<QNetworkReply> reply(finished(nam.get(QNetworkRequest(peer.url(QStringLiteral("/a"))))));
            QCOMPARE(reply->readAll(), QByteArrayLiteral("a"));
        }
        // Keep-alive: the three requests travelled over one socket.
        QCOMPARE(peer.requestCount(), 3);
        QCOMPARE(peer.acceptedConnections(), 1);
    }

    void readsChunkedAndPipelinedBodies()
    {
        HttpPeer peer;
        peer.route("POST", "/upload", [](const HttpRequest &r) { return HttpResponse::text(r.body); });
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        QVERIFY(socket.waitForConnected(5000));
        // Split across writes so the peer sees partial chunks.
        socket.write("POST /upload HTTP/1.1\r\nHost: x\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhel");
        socket.flush();
        // The pause gives the peer a chance to read the first write on its own, ending mid-chunk
        // after "hel", before the rest arrives.
        QTest::qWait(20);
        // Finishes the 5-byte chunk with "lo", sends a 6-byte chunk whose ";ext=1" extension must
        // be ignored, then the zero-size terminator. A second Content-Length request is pipelined
        // in the same write. The result is "hel"+"lo"+" world" = "hello world".
        socket.write("lo\r\n6;ext=1\r\n world\r\n0\r\n\r\n"
                     "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
        QVERIFY(peer.waitForRequests(2));
        QCOMPARE(peer.requests().at(0).body, QByteArrayLiteral("hello world"));
        QCOMPARE(peer.requests().at(1).body, QByteArrayLiteral("abc"));
        // Both responses come back on the one socket. peek leaves the bytes unread, so the retry
        // loop can keep counting status lines until two have arrived.
        QTRY_VERIFY(socket.bytesAvailable() > 0 && socket.peek(4096).count("HTTP/1.1 200") == 2);
    }

    void delaysDropsRedirectsAndRawBytes()
    {
        HttpPeer peer;
        peer.route("GET", "/slow", HttpResponse::text("late").after(300ms));
        // drop() closes the connection without a response, so the client sees an error and no HTTP
        // status at all.
        peer.route("GET", "/drop", HttpResponse::drop());
        peer.route("GET", "/moved", HttpResponse::redirect("/target"));
        peer.route("GET", "/target", HttpResponse::text("arrived"));
        peer.route("GET", "/latin1", HttpResponse::text("caf\xe9 \xff", 200, "text/plain"));
        QNetworkAccessManager nam;

        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QNetworkReply> slow(finished(nam.get(QNetworkRequest(peer.url(QStringLiteral("/slow"))))));
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(slow->readAll(), QByteArrayLiteral("late"));

        std::unique_ptr<QNetworkReply> dropped(finished(nam.get(QNetworkRequest(peer.url(QStringLiteral("/drop"))))));
        QVERIFY(dropped->error() != QNetworkReply::NoError);
        QVERIFY(!dropped->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());

        std::unique_ptr<QNetworkReply> moved(finished(nam.get(QNetworkRequest(peer.url(QStringLiteral("/moved"))))));
        QCOMPARE(moved->readAll(), QByteArrayLiteral("arrived"));
        QCOMPARE(peer.requests().last().target, QByteArrayLiteral("/target"));

        std::unique_ptr<QNetworkReply> raw(finished(nam.get(QNetworkRequest(peer.url(QStringLiteral("/latin1"))))));
        QCOMPARE(raw->readAll(), QByteArrayLiteral("caf\xe9 \xff"));
    }

    void servesOnAChosenPort()
    {
        const quint16 port = freeLocalPort();
        QVERIFY(port > 0);
        HttpPeer peer(port);
        QCOMPARE(peer.port(), port);
        // The port is already held by the first peer, so a second peer on it must report that it
        // is not listening.
        HttpPeer second(port);
        QVERIFY(!second.isListening());
    }
};

QTEST_GUILESS_MAIN(HttpPeerTest)
#include "tst_httppeer.moc"
