/*
 * Runs a test HTTP/1.1 server whose accept() gives each socket a Connection; each readyRead
 * appends to its buffer and calls serveNext, which cuts whole requests off the front with
 * takeRequest, records and signals each, picks an answer through answer() and writes it with
 * send(). Pipelined requests are served in order: a delayed answer sets busy, and its timer
 * resumes serveNext after sending. Routes named in digestBodies have their head taken first and
 * their body hashed as it arrives, so the body is never kept. A response with a source goes
 * through stream(), which writes pieces only as the socket drains.
 */
#include "support/HttpPeer.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

namespace olvane::test {

namespace {

// Incomplete means wait for more bytes, Malformed ends the connection with a 400, and Digest means
// only the head was taken and serveNext hashes the body.
enum class Parse { Incomplete, Complete, Malformed, Digest };

// Reads the chunked body that starts at offset; Incomplete until the final chunk is in.
Parse parseChunked(const QByteArray &buffer, qsizetype offset, QByteArray &body, qsizetype &end)
{
    qsizetype pos = offset;
    // Every call rebuilds the body from offset, since after Incomplete the whole request is parsed
    // again on the next readyRead.
    body.clear();
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
        // Chunk extensions after ';' are dropped before the size is read.
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        // The size is hex, so "1a" is 26 bytes. Example "5\r\nhello\r\n0\r\n\r\n" from 0: size 5,
        // pos 3, needs 10 bytes, body "hello", pos 10; then size 0, pos 13, and the empty line
        // there gives end 15.
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Malformed;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype trailerEnd = buffer.indexOf("\r\n", pos);
            if (trailerEnd < 0)
                return Parse::Incomplete;
            if (trailerEnd == pos) {
                end = pos + 2;
                return Parse::Complete;
            }
            // With trailers present, the body ends after the first blank line following them.
            const qsizetype blank = buffer.indexOf("\r\n\r\n", pos);
            if (blank < 0)
                return Parse::Incomplete;
            end = blank + 4;
            return Parse::Complete;
        }
        // The data and the two bytes after it must all be in before a chunk is taken; those two
        // bytes are skipped, not read.
        if (buffer.size() < pos + size + 2)
            return Parse::Incomplete;
        body += buffer.mid(pos, size);
        pos += size + 2;
    }
}

// Digest: the head is taken and *digestLength body bytes follow, to be hashed as they arrive.
Parse takeRequest(QByteArray &buffer, HttpRequest &request, const std::function<bool(const HttpRequest &)> &digests, qint64 *digestLength)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return buffer.size() > 1024 * 1024 ? Parse::Malformed : Parse::Incomplete;
    // Splitting on '\n' leaves a '\r' on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return Parse::Malformed;
    request = HttpRequest();
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A header line with no colon or an empty name makes the whole request malformed.
        if (colon <= 0)
            return Parse::Malformed;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headerEnd + 4;
    qsizetype end = bodyStart;
    // Chunked takes precedence over Content-Length when both are sent.
    const bool chunked = request.header("Transfer-Encoding").toLower().contains("chunked");
    // Only a non-chunked body with a Content-Length on a digested route is hashed; the head is
    // removed at once, so the bytes left in the buffer are the body's start.
    if (!chunked && request.hasHeader("Content-Length") && digests(request)) {
        bool ok = false;
        *digestLength = request.header("Content-Length").toLongLong(&ok);
        if (!ok || *digestLength < 0)
            return Parse::Malformed;
        buffer.remove(0, bodyStart);
        return Parse::Digest;
    }
    if (chunked) {
        const Parse parsed = parseChunked(buffer, bodyStart, request.body, end);
        // Incomplete leaves the buffer untouched, so the head is parsed again when more bytes
        // come.
        if (parsed != Parse::Complete)
            return parsed;
    } else if (request.hasHeader("Content-Length")) {
        bool ok = false;
        const qsizetype length = request.header("Content-Length").toLongLong(&ok);
        if (!ok || length < 0)
            return Parse::Malformed;
        // For example, with the blank line at 100 and length 10, the body starts at 104 and the
        // buffer must hold 114 bytes.
        if (buffer.size() < bodyStart + length)
            return Parse::Incomplete;
        request.body = buffer.mid(bodyStart, length);
        end = bodyStart + length;
    }
    // A request with neither Content-Length nor chunked encoding counts as having no body; only
    // its head is removed.
    buffer.remove(0, end);
    return Parse::Complete;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Codes not listed get a generic phrase; the number still goes out as given.
    default: return "Status";
    }
}

bool sameName(const QByteArray &a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // Only the first header with a matching name is returned; since a missing header gives an
    // empty array too, hasHeader tells the two apart.
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (sameName(entry.first, name))
            return true;
    }
    return false;
}

QByteArray HttpRequest::path() const
{
    const qsizetype question = target.indexOf('?');
    // "/a/b?x=1" gives "/a/b"; the text stays percent-encoded.
    return question < 0 ? target : target.left(question);
}

QUrlQuery HttpRequest::query() const
{
    const qsizetype question = target.indexOf('?');
    // Only the text after the first '?' is parsed; a target without one gives an empty query.
    return question < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    return text(body, status, "application/json");
}

HttpResponse HttpResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.headers.append({"Content-Type", contentType});
    response.body = body;
    return response;
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

HttpResponse HttpResponse::drop()
{
    HttpResponse response;
    response.dropConnection = true;
    return response;
}

HttpResponse HttpResponse::endlessBody(const QByteArray &chunk, int status)
{
    // The chunk is repeated to about 64 KiB per piece: a 10-byte chunk makes 6553 copies, 65530
    // bytes. An empty chunk yields empty pieces, which end the body at once.
    const QByteArray piece = chunk.repeated(qMax<qsizetype>(1, 65536 / qMax<qsizetype>(1, chunk.size())));
    // Size -1 leaves the length unannounced, so the body can only end by the connection closing.
    HttpResponse response = streamed(-1, [piece] { return piece; });
    response.status = status;
    return response;
}

HttpResponse HttpResponse::streamed(qint64 size, BodySource next, const QByteArray &contentType)
{
    // Built from text so the Content-Type header is set; status stays 200 unless the caller
    // changes it.
    HttpResponse response = text(QByteArray(), 200, contentType);
    response.source = std::move(next);
    response.sourceSize = size;
    return response;
}

HttpResponse &HttpResponse::after(std::chrono::milliseconds wait)
{
    delay = wait;
    // Returns the same object, so it can be chained after a factory call.
    return *this;
}

// Held through a shared_ptr captured by the socket's lambdas, so it lives as long as any of them.
struct HttpPeer::Connection {
    QByteArray buffer;
    bool busy = false; // an answer is being delayed; later requests wait their turn
    // A request whose body is being digested as it arrives.
    std::optional<HttpRequest> digesting;
    // Body bytes of the digested request not yet hashed.
    qint64 remaining = 0;
    std::unique_ptr<QCryptographicHash> hash;
};

HttpPeer::HttpPeer(QObject *parent)
    : HttpPeer(0, parent)
{
}

HttpPeer::HttpPeer(quint16 port, QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpPeer::accept);
    // A failed listen is not reported here; isListening and port show it.
    m_server.listen(QHostAddress::LocalHost, port);
}

QUrl HttpPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl HttpPeer::url(const QString &pathAndQuery) const
{
    // The text is appended right after the port, so pathAndQuery needs its leading '/'.
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void HttpPeer::route(const QByteArray &method, const QByteArray &path, const HttpResponse &response)
{
    // The response is copied into the handler, so every match gets that same answer.
    route(method, path, [response](const HttpRequest &) { return response; });
}

void HttpPeer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // Appended at the end; answer() searches from the end, which is why the latest route wins.
    m_routes.append({method, path, std::move(handler)});
}

void HttpPeer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void HttpPeer::digestBodies(const QByteArray &method, const QByteArray &path)
{
    m_digested.append({method, path});
}

bool HttpPeer::digests(const HttpRequest &request) const
{
    // Compared by method and path without the query.
    return m_digested.contains(qMakePair(request.method, request.path()));
}

QList<HttpRequest> HttpPeer::requests(const QByteArray &method, const QByteArray &path) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest &request : m_requests) {
        if (request.method == method && request.path() == path)
            matching.append(request);
    }
    return matching;
}

bool HttpPeer::waitForRequests(qsizetype count, int timeoutMs)
{
    // qWaitFor processes events while waiting, so the peer keeps serving during the wait.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void HttpPeer::closeConnections()
{
    // Accepted sockets are children of the server; abort drops them at once along with any
    // unwritten data.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->abort();
}

void HttpPeer::accept()
{
    // One newConnection can stand for several sockets, so all pending ones are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_acceptedConnections;
        auto connection = std::make_shared<Connection>();
        // The socket is the context, so the lambda goes when the socket is deleted.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer += socket->readAll();
            serveNext(socket, connection);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpPeer::serveNext(QTcpSocket *socket, const std::shared_ptr<Connection> &connection)
{
    // Serves every complete request already buffered, stopping while an answer is delayed or once
    // the socket is no longer connected.
    while (!connection->busy && socket->state() == QAbstractSocket::ConnectedState) {
        HttpRequest request;
        if (connection->digesting) {
            // For example, remaining 1000 with 1500 buffered hashes 1000 and leaves 500 as the
            // start of the next request.
            const qsizetype taken = qsizetype(qMin<qint64>(connection->buffer.size(), connection->remaining));
            connection->hash->addData(QByteArrayView(connection->buffer).first(taken));
            connection->digesting->digestedSize += taken;
            connection->buffer.remove(0, taken);
            connection->remaining -= taken;
            if (connection->remaining > 0)
                return;
            // Clearing digesting makes the next pass parse a new head.
            request = *std::exchange(connection->digesting, std::nullopt);
            request.digest = connection->hash->result();
        } else {
            qint64 digestLength = 0;
            const Parse parsed = takeRequest(
                connection->buffer, request, [this](const HttpRequest &head) { return digests(head); }, &digestLength);
            if (parsed == Parse::Incomplete)
                return;
            if (parsed == Parse::Malformed) {
                // After a 400 the rest of the buffer is never parsed.
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            if (parsed == Parse::Digest) {
                connection->digesting = request;
                connection->remaining = digestLength;
                connection->hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
                // The body bytes already buffered are hashed on the next pass.
                continue;
            }
        }
        // Recorded and signalled before the handler runs, so waiters see it even when the answer
        // is delayed.
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        const HttpResponse response = answer(request);
        if (response.delay.count() > 0) {
            // busy halts the loop, so later requests on this connection wait; the timer is a child
            // of the socket and dies with it.
            connection->busy = true;
            auto *timer = new QTimer(socket);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, socket, [this, socket, connection, request, response, timer] {
                timer->deleteLater();
                connection->busy = false;
                send(socket, request, response);
                // After sending, requests that queued up during the delay are served.
                serveNext(socket, connection);
            });
            timer->start(response.delay);
            // Timers that already fired have deleted themselves, so their null pointers are pruned
            // here.
            m_delayed.removeIf([](const QPointer<QTimer> &sent) { return !sent; });
            m_delayed.append(timer);
            return;
        }
        send(socket, request, response);
    }
}

void HttpPeer::hurry()
{
    // The list is taken whole and cleared; timers already gone or fired are skipped, and the rest
    // restart at zero to fire on the next event loop pass.
    for (const QPointer<QTimer> &timer : std::exchange(m_delayed, {})) {
        if (timer && timer->isActive())
            timer->start(0);
    }
}

HttpResponse HttpPeer::answer(const HttpRequest &request) const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        // A route with '?' must equal the whole target text, query included.
        const bool withQuery = it->path.contains('?');
        if (it->method == request.method && it->path == (withQuery ? request.target : request.path()))
            return it->handler(request);
    }
    if (m_fallback)
        return m_fallback(request);
    return HttpResponse::text("not found", 404);
}

void HttpPeer::send(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response)
{
    if (response.dropConnection) {
        // The socket closes without writing anything.
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    // The connection closes after the answer when the request asks for it or a response header
    // says Connection: close.
    bool closeAfter = sameName(request.header("Connection"), "close");
    for (const auto &[name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || sameName(name, "Content-Length");
        closeAfter = closeAfter || (sameName(name, "Connection") && sameName(value, "close"));
    }
    if (response.source) {
        stream(socket, head, response, closeAfter);
        return;
    }
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (request.method != "HEAD")
        socket->write(response.body);
    if (closeAfter)
        socket->disconnectFromHost();
}

void HttpPeer::stream(QTcpSocket *socket, const QByteArray &head, const HttpResponse &response, bool closeAfter)
{
    const bool announced = response.sourceSize >= 0;
    // Without a known size, the head says Connection: close and the end of the body is marked by
    // closing.
    socket->write(head + (announced ? "Content-Length: " + QByteArray::number(response.sourceSize) : QByteArray("Connection: close"))
                  + "\r\n\r\n");
    struct Progress {
        qint64 written = 0;
        QMetaObject::Connection refill;
    };
    // Shared by the lambda and its own connection handle, so refill can disconnect itself.
    auto progress = std::make_shared<Progress>();
    // Made and written as the client takes it, so the peer's own memory stays flat.
    const auto refill = [socket, progress, next = response.source, dropAfter = response.dropAfter, announced, closeAfter] {
        // Keeps at most about 256 KiB queued; each bytesWritten calls refill to top it up.
        constexpr qint64 ahead = 256 * 1024;
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < ahead) {
            QByteArray piece = next();
            // With dropAfter 100, written 90 and a 64-byte piece, the piece is cut to 10, written
            // reaches 100, and the connection closes.
            const bool dropping = dropAfter >= 0 && progress->written + piece.size() >= dropAfter;
            if (dropping)
                piece.truncate(dropAfter - progress->written);
            progress->written += piece.size();
            socket->write(piece);
            if (dropping || piece.isEmpty()) {
                QObject::disconnect(progress->refill);
                // Once the body ends, the connection stays open only when its length was announced
                // and no close was asked for.
                if (dropping || !announced || closeAfter)
                    socket->disconnectFromHost();
                return;
            }
        }
    };
    // Stored before the first call, since that call may finish the body and disconnect at once.
    progress->refill = connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

quint16 freeLocalPort()
{
    QTcpServer probe;
    // The probe closes on return, so the port is free only at that moment and something else may
    // take it later.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace olvane::test
