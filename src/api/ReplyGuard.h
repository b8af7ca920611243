#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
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

// True when text holds a character of Unicode category Cc (C0 and C1 controls, DEL): such a
// value would end or split an HTTP header line, so it is never put into one.
bool holdsControlCharacter(QStringView text);

// The body of a failed answer as text when it is valid UTF-8, else "HTTP <status>".
QString errorBodyText(const QByteArray &body, int status);

} // namespace olvane::api
