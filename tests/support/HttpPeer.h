#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

namespace olvane::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as the peer received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // exactly as sent: path and query, still percent-encoded
    HeaderList headers; // in the order sent, names as written
    QByteArray body;    // chunked bodies already joined; empty when digested
    // Bodies of routes the peer digests (HttpPeer::digestBodies): their length and SHA-256, the
    // bytes themselves not kept.
    qint64 digestedSize = 0;
    QByteArray digest;

    // First header of that name, compared without regard to letter case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    QByteArray path() const; // target without its query
    QUrlQuery query() const;
};

// What the peer answers. Content-Length is added unless a header sets it.
struct HttpResponse {
    // The bytes that follow those given so far, made as the client takes them; empty at the end.
    using BodySource = std::function<QByteArray()>;

    int status = 200;
    HeaderList headers;
    QByteArray body;
    std::chrono::milliseconds delay{0}; // answer only after this long
    bool dropConnection = false; // close the connection without answering
    // A body made piece by piece instead of `body`, never held whole: announced as Content-Length
    // sourceSize when that is not negative, else ended by closing the connection.
    BodySource source;
    qint64 sourceSize = -1;
    qint64 dropAfter = -1; // a made body: the connection is dropped after this many of its bytes

    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain; charset=utf-8");
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    static HttpResponse drop();
    // An answer whose body is `chunk` over and over, without end.
    static HttpResponse endlessBody(const QByteArray &chunk, int status = 200);
    // An answer of size bytes (unannounced when negative) made by next() as the client reads.
    static HttpResponse streamed(qint64 size, BodySource next, const QByteArray &contentType = "application/json");
    HttpResponse &after(std::chrono::milliseconds wait);
};

// An HTTP/1.1 server on 127.0.0.1 that records every request and answers from a route table.
// Serves as the engine, an authorization server or an LLM provider in tests.
class HttpPeer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpPeer(QObject *parent = nullptr);
    // port 0 lets the system choose one.
    explicit HttpPeer(quint16 port, QObject *parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl baseUrl() const; // http://127.0.0.1:<port>
    QUrl url(const QString &pathAndQuery) const;

    // A route whose path holds a "?" is matched against the whole target, otherwise against the
    // path alone. The latest route that matches wins; requests that match none get 404.
    void route(const QByteArray &method, const QByteArray &path, const HttpResponse &response);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void setFallback(Handler handler);
    // Request bodies of this route are hashed and counted as they arrive instead of kept (see
    // HttpRequest::digest), so a client may send hundreds of megabytes. Needs a Content-Length.
    void digestBodies(const QByteArray &method, const QByteArray &path);

    QList<HttpRequest> requests() const { return m_requests; }
    QList<HttpRequest> requests(const QByteArray &method, const QByteArray &path) const;
    qsizetype requestCount() const { return m_requests.size(); }
    HttpRequest lastRequest() const { return m_requests.isEmpty() ? HttpRequest() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    // Runs the event loop until at least count requests arrived; false on time-out.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000);

    // Connections accepted so far (keep-alive shows as fewer connections than requests).
    int acceptedConnections() const { return m_acceptedConnections; }

    // Closes every open connection; the peer keeps listening.
    void closeConnections();
    // Sends at once, in the order they came, the answers still waiting out their delay.
    void hurry();

Q_SIGNALS:
    void requestReceived(const olvane::test::HttpRequest &request);

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        Handler handler;
    };
    struct Connection;

    void accept();
    void serveNext(QTcpSocket *socket, const std::shared_ptr<Connection> &connection);
    HttpResponse answer(const HttpRequest &request) const;
    bool digests(const HttpRequest &request) const;
    void stream(QTcpSocket *socket, const QByteArray &head, const HttpResponse &response, bool closeAfter);
    void send(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<QPair<QByteArray, QByteArray>> m_digested;
    Handler m_fallback;
    QList<HttpRequest> m_requests;
    QList<QPointer<QTimer>> m_delayed; // answers waiting out their delay
    int m_acceptedConnections = 0;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
quint16 freeLocalPort();

} // namespace olvane::test

Q_DECLARE_METATYPE(olvane::test::HttpResponse)
