/*
 * Serves the one browser redirect that ends the cloud sign-in. listen() builds a loopback socket
 * by hand and hands its descriptor to the QTcpServer. accept() gives each connection a buffer that
 * grows until the request head ends or reaches requestLimit; answer() then parses the request
 * line. The first GET to the callback path is stored in m_callback, closes the listener and emits
 * callbackReceived. receiveCallback() waits on a single-shot timer that this signal restarts at
 * zero, so it returns on the redirect or on the timeout, whichever comes first.
 */
#include "engine/LoopbackCallbackServer.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace olvane::engine {

namespace {

Q_LOGGING_CATEGORY(lcLoopback, "olvane.cloud.loopback")

const QByteArray callbackPath = "/oauth-callback";
// Reads never ask for more than the room left, so a request buffer never grows past this; a longer
// head is answered with what has arrived.
constexpr qsizetype requestLimit = 8192;

QByteArray response(const QByteArray &statusLine, const QByteArray &body)
{
    // The exact Content-Length and Connection: close let the browser show the whole page and stop,
    // since answer() disconnects right after writing.
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

LoopbackCallbackServer::LoopbackCallbackServer(const QString &expectedState, QObject *parent)
    : QObject(parent)
    , m_expectedState(expectedState)
{
    // accept() drains every pending connection each time this fires.
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackCallbackServer::accept);
}

std::optional<OAuthError> LoopbackCallbackServer::listen(quint16 port)
{
    // Each step by hand, so a failure names the one that failed; Qt then serves the socket.
    const auto failed = [](int fd, const char *step) {
        // errno is read here, before close(), so it still belongs to the step that failed.
        qCWarning(lcLoopback) << "The sign-in's loopback listener could not be opened:" << step << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return OAuthError::registrationFailed(QString::fromLatin1(step) + QStringLiteral(" failed"));
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed(fd, "socket()");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        return failed(fd, "bind()");
    // A setSocketDescriptor failure is reported as the listen() step too.
    if (::listen(fd, SOMAXCONN) != 0 || !m_server.setSocketDescriptor(fd))
        return failed(fd, "listen()");
    return std::nullopt;
}

QString LoopbackCallbackServer::redirectUri() const
{
    // serverPort() is 0 until listen() succeeded, so call this after listen().
    return QStringLiteral("http://127.0.0.1:%1/oauth-callback").arg(port());
}

QByteArray LoopbackCallbackServer::successPage()
{
    return "<html><body style='font-family:system-ui;padding:2rem'>Signed in. You can close this window and return to Olvane.</body></html>";
}

QByteArray LoopbackCallbackServer::failurePage()
{
    return "<html><body style='font-family:system-ui;padding:2rem'>Sign-in failed. You can close this window and try again in Olvane.</body></html>";
}

QCoro::Task<std::optional<QUrl>> LoopbackCallbackServer::receiveCallback(std::chrono::milliseconds timeout)
{
    // No wait when the redirect already came or the listener is not open; the code below still
    // closes and returns what it has.
    if (!m_callback && m_server.isListening()) {
        QTimer wake;
        wake.setSingleShot(true);
        // The redirect restarts the timer at zero instead of ending the wait another way, so a
        // single await covers both outcomes; the connection ends when wake is destroyed.
        connect(this, &LoopbackCallbackServer::callbackReceived, &wake, [&wake] { wake.start(0); });
        wake.start(timeout);
        co_await qCoro(wake).waitForTimeout();
    }
    // Also closes after a timeout, so no later browser request is accepted.
    close();
    co_return m_callback;
}

void LoopbackCallbackServer::close()
{
    m_server.close();
}

void LoopbackCallbackServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Shared by the lambda's copies and freed with it when the socket is deleted.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->read(requestLimit - buffer->size());
            // Stops at the blank line that ends the head, or at the limit; any body is ignored.
            // Disconnecting first keeps a later readyRead from answering the same socket twice.
            if (buffer->contains("\r\n\r\n") || buffer->size() >= requestLimit) {
                disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                answer(socket, *buffer);
            }
        });
        // The socket deletes itself once the peer or disconnectFromHost() ends the connection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackCallbackServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    // Example: "GET /oauth-callback?code=x&state=s HTTP/1.1" gives method "GET", target
    // "/oauth-callback?code=x&state=s" and path "/oauth-callback". A malformed line gives empty
    // parts and ends in 404.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);

    // After the first redirect, whether it succeeded or failed, every request gets 404, so
    // m_callback is never overwritten.
    if (m_callback || path != callbackPath) {
        socket->write(response("404 Not Found", "<html><body>Not found.</body></html>"));
    } else if (method != "GET") {
        socket->write(response("405 Method Not Allowed", "<html><body>Method not allowed.</body></html>"));
    } else {
        // The target is joined to the loopback origin so that QUrl parses it as a full URL, still
        // encoded as the browser sent it.
        const QUrl url = QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port()) + target);
        const QUrlQuery query(url);
        // A wrong state or an error parameter only picks the failure page; it still ends the wait,
        // and the caller gets the same URL to inspect.
        const bool accepted = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_expectedState
            && !query.hasQueryItem(QStringLiteral("error"));
        socket->write(accepted ? response("200 OK", successPage()) : response("400 Bad Request", failurePage()));
        m_callback = url;
        close();
        Q_EMIT callbackReceived();
    }
    // Every branch ends the connection, and disconnected then deletes the socket.
    socket->disconnectFromHost();
}

} // namespace olvane::engine
