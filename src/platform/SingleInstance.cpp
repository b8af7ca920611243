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

#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroSignal>

#include <unistd.h>

namespace olvane::platform {

namespace {
const QString actionKey = QStringLiteral("action");
const QString textKey = QStringLiteral("text");
const QString showValue = QStringLiteral("show");
const QString captureValue = QStringLiteral("capture");
} // namespace

QByteArray InstanceRequest::encode() const
{
    QJsonObject object{{actionKey, action == Action::ShowDashboard ? showValue : captureValue}};
    if (action == Action::CaptureText)
        object.insert(textKey, text);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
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
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        return QDir::temp().filePath(QStringLiteral("%1-%2.instance").arg(applicationId).arg(::getuid()));
    return QDir(folder).filePath(applicationId + QStringLiteral(".instance"));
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
    QPointer<SingleInstance> self(this);
    {
        QLocalSocket probe;
        if (co_await qCoro(probe).connectToServer(m_socketPath, QIODevice::ReadWrite, std::chrono::milliseconds(1000)))
            co_return false;
    }
    if (!self)
        co_return false;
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
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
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
    if (!co_await qCoro(socket).connectToServer(socketPath, QIODevice::ReadWrite, timeout))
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
