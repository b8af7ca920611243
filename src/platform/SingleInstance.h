#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace olvane::platform {

// What a second launch asks the running instance to do.
struct InstanceRequest {
    enum class Action { ShowDashboard, CaptureText };
    Action action = Action::ShowDashboard;
    QString text; // the selection to save, for CaptureText

    QByteArray encode() const;
    // nullopt for anything that is not one well-formed request.
    static std::optional<InstanceRequest> decode(const QByteArray &line);
    bool operator==(const InstanceRequest &) const = default;
};

// One running instance per user: the first launch listens on a local socket only the user can
// reach, later launches hand their request to it and end.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket path: in XDG_RUNTIME_DIR when set and ours, else in a folder of the temporary
    // folder that only the user may enter (created 0700). Empty when no such folder can be had,
    // for one when another user owns it.
    static QString defaultSocketPath(const QString &applicationId);

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance unless another of ours answers on the socket; a socket left
    // behind by a crashed instance is removed. False when another instance runs. Without a usable
    // socket path, or with another user's process at it, runs on without one.
    QCoro::Task<bool> claim();
    bool isPrimary() const;

    // Sends one request to the running instance; false when none of ours answered in time.
    static QCoro::Task<bool> send(QString socketPath, InstanceRequest request,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(3));

    // Both ends accept only a peer of this user id (the process's own unless tests set another).
    static void setTrustedUserIdForTesting(std::optional<uint> userId);

    // Larger requests are refused unread.
    static constexpr qint64 maximumRequestBytes = 4 * 1024 * 1024;

Q_SIGNALS:
    void requestReceived(const olvane::platform::InstanceRequest &request);

private:
    void serve(QLocalSocket *socket);
    static bool peerIsTrusted(const QLocalSocket &socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

} // namespace olvane::platform
Q_DECLARE_METATYPE(olvane::platform::InstanceRequest)
