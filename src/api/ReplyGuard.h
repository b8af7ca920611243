#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;
class QObject;

namespace olvane::api {

// What the engine transport and the LLM provider calls share about one reply.

// Replies are deleted on the event loop, never inside their own signals.
struct LaterDeleter {
    void operator()(QObject *object) const;
};

// Follows a redirect only to the same scheme, host and port, so headers carrying a token or a
// key never reach another host. A refused redirect aborts the reply.
void followSameOriginRedirectsOnly(QNetworkReply *reply, const QUrl &origin);

// The host a refused redirect pointed at, if the reply was aborted for one.
std::optional<QString> refusedRedirectHost(const QNetworkReply &reply);

// The body of a failed answer as text when it is valid UTF-8, else "HTTP <status>".
QString errorBodyText(const QByteArray &body, int status);

} // namespace olvane::api
