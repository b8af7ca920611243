/*
 * Holds the reply rules shared by the engine transport and the provider calls: deferred deletion
 * of replies, the decision to follow a redirect, the check of header values for control
 * characters, and the text made from a failed answer's body. nextRedirect is called once per
 * finished reply, with the number of hops already taken.
 */
#include "api/ReplyGuard.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace olvane::api {

namespace {
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}
} // namespace

void LaterDeleter::operator()(QObject *object) const
{
    object->deleteLater();
}

RedirectStep nextRedirect(const QNetworkReply &reply, const QByteArray &method, const QUrl &sent, const QUrl &origin,
                          int followed)
{
    using Kind = RedirectStep::Kind;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant location = reply.attribute(QNetworkRequest::RedirectionTargetAttribute);
    // Only these five statuses count; 300 and 304 are read as ordinary answers.
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || !location.isValid())
        return {};
    const QUrl target = sent.resolved(location.toUrl());
    // The origin is checked before the count, so a redirect to another host is reported as
    // OtherOrigin even at the limit.
    if (!sameOrigin(origin, target))
        return {Kind::OtherOrigin, target, {}, false};
    if (followed >= kMaximumRedirects)
        return {Kind::TooMany, target, {}, false};
    // For example, POST answered by 302 becomes GET without a body, while POST answered by 307
    // stays POST and sends its body again.
    const bool keepsMethod = status == 307 || status == 308 || method == "GET" || method == "HEAD";
    return {Kind::Follow, target, keepsMethod ? method : QByteArray("GET"), keepsMethod};
}

bool holdsControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString errorBodyText(const QByteArray &body, int status)
{
    // ConvertInitialBom drops a leading byte order mark from the text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(body);
    // A body holding a lone 0xE9 byte answered with 502, for instance, yields "HTTP 502".
    if (decoder.hasError())
        return QStringLiteral("HTTP %1").arg(status);
    return text;
}

} // namespace olvane::api
