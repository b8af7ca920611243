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

// Redirects followed for one request; a loop of them ends at the next one.
inline constexpr int kMaximumRedirects = 10;

// What to do with an answer that may be a redirect. Redirects are followed by the sender
// itself (Qt's own following is switched off), only to the same scheme, host and port, so
// headers carrying a token or a key never reach another host, and at most kMaximumRedirects
// times.
struct RedirectStep {
    enum class Kind { NotARedirect, Follow, OtherOrigin, TooMany };
    Kind kind = Kind::NotARedirect;
    QUrl target; // Follow: where to send next; OtherOrigin: where it pointed
    QByteArray method; // Follow: the method of the next request
    bool keepsBody = false; // Follow: 307 and 308 send the body again; 301, 302 and 303 turn a write into GET
};
// reply: a finished answer to method sent to sent; followed: redirects followed so far.
RedirectStep nextRedirect(const QNetworkReply &reply, const QByteArray &method, const QUrl &sent, const QUrl &origin,
                          int followed);

// True when text holds a character of Unicode category Cc (C0 and C1 controls, DEL): such a
// value would end or split an HTTP header line, so it is never put into one.
bool holdsControlCharacter(QStringView text);

// The body of a failed answer as text when it is valid UTF-8, else "HTTP <status>".
QString errorBodyText(const QByteArray &body, int status);

} // namespace olvane::api
