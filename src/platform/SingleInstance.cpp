#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olvane::platform {

namespace {
const QString actionKey = QStringLiteral("action");
const QString textKey = QStringLiteral("text");
const QString showValue = QStringLiteral("show");
const QString captureValue = QStringLiteral("capture");

std::optional<uint> &trustedUserIdOverride()
{
    static std::optional<uint> userId;
    return userId;
}

uint trustedUserId()
{
    return trustedUserIdOverride().value_or(::getuid());
}

// A folder only this user can enter: created 0700, or an existing real folder of ours (narrowed
// to 0700). Anything else at the path, a link or another user's folder, is refused.
bool isPrivateFolder(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 0077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

// Connects and decides from the socket's own state: nothing listening fails at once instead of
// waiting out the time-out for a connected signal that never comes.
QCoro::Task<bool> connectLocal(QLocalSocket &socket, const QString &path, std::chrono::milliseconds timeout)
{
    socket.connectToServer(path, QIODevice::ReadWrite);
    while (socket.state() == QLocalSocket::ConnectingState) {
        if (!co_await qCoro(&socket, &QLocalSocket::stateChanged, timeout)) {
            socket.abort();
            co_return false;
        }
    }
    co_return socket.state() == QLocalSocket::ConnectedState;
}

} // namespace

namespace {

// A JSON string in ASCII alone: every other character as \uXXXX. Qt's reader drops a raw U+FEFF
// at the start of a string as if it were a byte order mark; escaped, it keeps every character.
QByteArray asciiJsonString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    out += '"';
    return out;
}

} // namespace

QByteArray InstanceRequest::encode() const
{
    QByteArray line =
        "{\"" + actionKey.toLatin1() + "\":\"" + (action == Action::ShowDashboard ? showValue : captureValue).toLatin1() + '"';
    if (action == Action::CaptureText)
        line += ",\"" + textKey.toLatin1() + "\":" + asciiJsonString(text);
    return line + "}\n";
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString action = object.value(actionKey).toString();
    if (action == showValue)
        return InstanceRequest{Action::ShowDashboard, {}};
    if (action == captureValue && object.value(textKey).isString())
        return InstanceRequest{Action::CaptureText, object.value(textKey).toString()};
    return std::nullopt;
}

QString SingleInstance::defaultSocketPath(const QString &applicationId)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, false))
        return QDir(runtime).filePath(applicationId + QStringLiteral(".instance"));
    // The shared temporary folder: anyone could listen at a path there first.
    const QString folder = QDir::temp().filePath(QStringLiteral("%1-%2").arg(applicationId).arg(::getuid()));
    if (!isPrivateFolder(folder, true)) {
        qWarning().noquote() << "Single-instance folder" << folder << "is not a private folder of this user; running without it";
        return {};
    }
    return QDir(folder).filePath(QStringLiteral("instance"));
}

void SingleInstance::setTrustedUserIdForTesting(std::optional<uint> userId)
{
    trustedUserIdOverride() = userId;
}

bool SingleInstance::peerIsTrusted(const QLocalSocket &socket)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == trustedUserId();
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isPrimary() const
{
    return m_server && m_server->isListening();
}

QCoro::Task<bool> SingleInstance::claim()
{
    if (isPrimary())
        co_return true;
    if (m_socketPath.isEmpty())
        co_return true; // run anyway: a second instance is better than none
    QPointer<SingleInstance> self(this);
    {
        QLocalSocket probe;
        const bool answered = co_await connectLocal(probe, m_socketPath, std::chrono::milliseconds(1000));
        if (!self)
            co_return false;
        if (answered && peerIsTrusted(probe))
            co_return false;
        if (answered) {
            qWarning().noquote() << "Another user's process listens at" << m_socketPath << "- running without the single-instance socket";
            co_return true;
        }
    }
    // Nobody answers: whatever is at the path is a leftover.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning().noquote() << "Single-instance socket unavailable:" << m_server->errorString();
        // Run anyway: a second instance is better than none.
        co_return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (peerIsTrusted(*socket)) {
                serve(socket);
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
    });
    co_return true;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    // Everything hangs on the socket, so nothing outlives it; a silent peer is dropped after a while.
    auto *line = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [line] { delete line; });
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QObject::deleteLater);
    timeout->start(5000);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, [this, socket, line] {
        *line += socket->read(maximumRequestBytes + 1 - line->size());
        if (line->size() > maximumRequestBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        const qsizetype end = line->indexOf('\n');
        if (end < 0)
            return;
        const std::optional<InstanceRequest> request = InstanceRequest::decode(line->left(end));
        socket->disconnectFromServer();
        socket->deleteLater();
        if (request)
            Q_EMIT requestReceived(*request);
    });
}

QCoro::Task<bool> SingleInstance::send(QString socketPath, InstanceRequest request, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    if (socketPath.isEmpty() || !co_await connectLocal(socket, socketPath, timeout) || !peerIsTrusted(socket))
        co_return false;
    const QByteArray bytes = request.encode();
    if (socket.write(bytes) != bytes.size())
        co_return false;
    socket.flush();
    while (socket.bytesToWrite() > 0) {
        if (!co_await qCoro(&socket, &QLocalSocket::bytesWritten, timeout))
            co_return false;
    }
    socket.disconnectFromServer();
    co_return true;
}

} // namespace olvane::platform
