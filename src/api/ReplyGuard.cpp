#include "api/ReplyGuard.h"

#include <QNetworkReply>
#include <QStringDecoder>

namespace olvane::api {

namespace {
constexpr char refusedRedirectProperty[] = "olvane.refusedRedirect";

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

void followSameOriginRedirectsOnly(QNetworkReply *reply, const QUrl &origin)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &target) {
        if (sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        reply->setProperty(refusedRedirectProperty, target.host());
        reply->abort();
    });
}

std::optional<QString> refusedRedirectHost(const QNetworkReply &reply)
{
    const QVariant host = reply.property(refusedRedirectProperty);
    if (!host.isValid())
        return std::nullopt;
    return host.toString();
}

bool holdsControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString errorBodyText(const QByteArray &body, int status)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(body);
    if (decoder.hasError())
        return QStringLiteral("HTTP %1").arg(status);
    return text;
}

} // namespace olvane::api
