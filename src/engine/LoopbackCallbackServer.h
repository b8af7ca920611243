#pragma once

#include "engine/CloudOAuthClient.h"

#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace olvane::engine {

// Catches the browser's redirect at the end of the cloud sign-in: listens on 127.0.0.1, answers
// only GET /oauth-callback (anything else gets 404 and it keeps waiting), shows a success or a
// failure page and closes after the redirect or when its wait ends.
class LoopbackCallbackServer : public QObject
{
    Q_OBJECT

public:
    // expectedState decides between the success and the failure page.
    explicit LoopbackCallbackServer(const QString &expectedState, QObject *parent = nullptr);

    // Opens the listening socket on 127.0.0.1, on a port the system picks unless one is given.
    // Fails with the step that did: "socket() failed", "bind() failed" or "listen() failed".
    std::optional<OAuthError> listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString redirectUri() const;

    // The redirect as "http://127.0.0.1:<port>" + the request target; none when the wait ended first.
    // The listener is closed afterwards either way.
    QCoro::Task<std::optional<QUrl>> receiveCallback(std::chrono::milliseconds timeout);
    void close();

    static QByteArray successPage();
    static QByteArray failurePage();

Q_SIGNALS:
    void callbackReceived();

private:
    void accept();
    void answer(class QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    QString m_expectedState;
    std::optional<QUrl> m_callback;
};

} // namespace olvane::engine
