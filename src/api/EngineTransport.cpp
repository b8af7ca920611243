/*
 * Sends each EngineRequest through the shared QNetworkAccessManager and turns the finished reply
 * into an ApiResult. send first resolves the URL and checks the token, then loops once per
 * redirect: it builds the request, attaches a StreamedAnswer when a sink is set or a size limit
 * otherwise, records the reply in m_inFlight, awaits it, and asks nextRedirect whether to follow
 * it within the original origin. cancelAll and an owner's destruction both mark a reply with
 * cancelledProperty before aborting it, and transportError reads that mark. After each reply the
 * checks run in a fixed order: sink refusal, size limit, redirect, streamed result, HTTP status,
 * transport error.
 */
#include "api/EngineTransport.h"

#include "api/ReplyGuard.h"
#include "api/StreamedAnswer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace olvane::api {

namespace {

// Set on a reply just before this file aborts it, so transportError can tell a deliberate
// cancellation from Qt's own transfer time-out; both arrive as OperationCanceledError.
constexpr char cancelledProperty[] = "olvane.cancelled";

// The size limit is checked before the error code, so an answer over the limit is reported as too
// large whatever error the reply carries.
ApiError transportError(const QNetworkReply &reply)
{
    using Kind = ApiError::Kind;
    if (const auto limit = engine::exceededAnswerLimit(reply))
        return {Kind::Other, QStringLiteral("The server\u2019s answer was larger than %1, so it was not read.")
                                 .arg(engine::answerLimitText(*limit))};
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return {Kind::CannotConnect, QStringLiteral("Could not connect to the server.")};
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return {Kind::HostNotFound, QStringLiteral("The server\u2019s host name could not be found.")};
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return {Kind::ConnectionLost, QStringLiteral("The connection to the server was lost.")};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return {Kind::TimedOut, QStringLiteral("The server was not reached in time.")};
    case QNetworkReply::OperationCanceledError:
        // Qt reports its own transfer time-out as a cancellation too; only the requests
        // this transport ended on purpose carry a mark.
        if (reply.property(cancelledProperty).toBool())
            return ApiError::cancelled();
        return {Kind::TimedOut, QStringLiteral("The server did not answer in time.")};
    case QNetworkReply::SslHandshakeFailedError:
        return {Kind::Tls, QStringLiteral("A secure connection to the server could not be made.")};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return {Kind::NotConnected, QStringLiteral("This computer is not connected to a network.")};
    default:
        return {Kind::Other, QStringLiteral("The request failed: %1").arg(reply.errorString())};
    }
}

ApiError sinkRefusal(const QString &why)
{
    return {ApiError::Kind::Other, QStringLiteral("The answer could not be saved: %1").arg(why)};
}

} // namespace

EngineTransport::EngineTransport(QObject *parent)
    : QObject(parent)
{
}

ApiResult<QUrl> EngineTransport::engineUrl(const QString &baseUrl, const QString &path)
{
    const QString text = baseUrl + path;
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        return ApiError::badUrl(QStringLiteral("\u201C%1\u201D is not a valid server address.").arg(text));
    return url;
}

QCoro::Task<ApiResult<QByteArray>> EngineTransport::send(EngineRequest request, const QObject *owner)
{
    const ApiResult<QUrl> url = engineUrl(request.baseUrl, request.path);
    if (!url)
        co_return url.error();

    // The token is placed into the Authorization header on every pass, so it is checked once here,
    // before any request exists.
    if (holdsControlCharacter(request.adminToken))
        co_return ApiError(ApiError::Kind::Other, QStringLiteral("The admin token contains control characters, so it was not sent."));

    // A null owner ties the request to nothing. Otherwise the QPointer goes null when the owner is
    // destroyed, and each pass checks it before sending.
    const QPointer<const QObject> ownerAlive(owner);
    // These are working copies that a followed redirect may change. url keeps the first target,
    // against which nextRedirect judges the origin of every later hop.
    QUrl target = *url;
    QByteArray method = request.method;
    std::optional<QByteArray> body = request.body;
    std::shared_ptr<QIODevice> bodyDevice = request.bodyDevice;
    // followed counts the redirects already taken; nextRedirect answers TooMany once it passes
    // kMaximumRedirects.
    for (int followed = 0;; ++followed) {
        if (owner && !ownerAlive)
            co_return ApiError::cancelled(); // gone while a redirect was answered
        QNetworkRequest networkRequest(target);
        networkRequest.setTransferTimeout(int(m_transferTimeout.count()));
        // Qt's automatic following would carry the Authorization header to wherever the server
        // points. Manual policy hands every redirect back to nextRedirect.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        networkRequest.setRawHeader("Authorization", "Bearer " + request.adminToken.toUtf8());

        QNetworkReply *sent = nullptr;
        if (bodyDevice) {
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, bodyDevice->size());
            // Read as the connection takes it, never gathered whole first.
            networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            // An earlier pass may have read the device to its end, so a redirect that keeps the
            // body must resend it from its start.
            bodyDevice->seek(0);
            sent = m_network.sendCustomRequest(networkRequest, method, bodyDevice.get());
        } else if (body) {
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            sent = m_network.sendCustomRequest(networkRequest, method, *body);
        } else {
            sent = m_network.sendCustomRequest(networkRequest, method);
        }
        // Owns this pass's reply, so it is released on every co_return and every continue.
        const std::unique_ptr<QNetworkReply, LaterDeleter> reply(sent);
        // With a sink, the StreamedAnswer reads the answer and applies the limit to non-success
        // answers; without one, limitAnswerSize caps what is read.
        StreamedAnswer *stream = request.sink ? new StreamedAnswer(sent, request.sink, request.answerLimit) : nullptr;
        if (!stream)
            engine::limitAnswerSize(sent, request.answerLimit);

        if (owner) {
            // Queued, so the reply does not finish inside the owner's destructor.
            connect(owner, &QObject::destroyed, sent, [sent] {
                sent->setProperty(cancelledProperty, true);
                sent->abort();
            }, Qt::QueuedConnection);
        }

        // QPointer entries let cancelAll skip replies already deleted; removal follows the await
        // whichever way the reply ended.
        m_inFlight.append(sent);
        co_await sent;
        m_inFlight.removeAll(sent);

        if (stream && stream->refusal())
            co_return sinkRefusal(*stream->refusal());
        if (engine::exceededAnswerLimit(*reply))
            co_return transportError(*reply);
        const RedirectStep redirect = nextRedirect(*reply, method, target, *url, followed);
        switch (redirect.kind) {
        case RedirectStep::Kind::OtherOrigin:
            co_return ApiError(ApiError::Kind::Other,
                               QStringLiteral("The server redirected the request to another address (%1); it was not followed.")
                                   .arg(redirect.target.host()));
        case RedirectStep::Kind::TooMany:
            co_return ApiError(ApiError::Kind::Other,
                               QStringLiteral("The server redirected the request more than %1 times, so it was not followed further.")
                                   .arg(kMaximumRedirects));
        case RedirectStep::Kind::Follow:
            target = redirect.target;
            method = redirect.method;
            // When the redirect does not keep the body, both body forms are dropped, so the next
            // pass sends none and no Content-Type.
            if (!redirect.keepsBody) {
                body.reset();
                bodyDevice.reset();
            }
            continue;
        case RedirectStep::Kind::NotARedirect:
            break;
        }

        // The body has already gone to the sink, so success is an empty array. A transport error
        // or a short answer still fails here.
        if (stream && stream->isStreaming()) {
            if (reply->error() != QNetworkReply::NoError)
                co_return transportError(*reply);
            if (!co_await stream->drain())
                co_return sinkRefusal(stream->refusal().value_or(QString()));
            // An answer that ended before the length it announced is not whole.
            if (stream->announced() && stream->delivered() != *stream->announced())
                co_return ApiError(ApiError::Kind::ConnectionLost, QStringLiteral("The connection to the server was lost."));
            co_return QByteArray();
        }
        // Status is read before the error code, because Qt also sets an error for 4xx and 5xx
        // answers. A 404 therefore becomes an http error carrying the body's text, not Qt's
        // generic message.
        const QByteArray answer = engine::takeAnswer(*reply);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() >= 400)
            co_return ApiError::http(status.toInt(), errorBodyText(answer, status.toInt()));
        if (reply->error() != QNetworkReply::NoError)
            co_return transportError(*reply);
        // A sink was given but nothing streamed to it, while the status was below 400 and no error
        // occurred.
        if (stream)
            co_return ApiError(ApiError::Kind::Other,
                               QStringLiteral("The server answered with status %1, which carries nothing to save.").arg(status.toInt()));
        co_return answer;
    }
}

void EngineTransport::cancelAll()
{
    // Iterates a copy, because sends resuming after abort remove their replies from m_inFlight.
    const QList<QPointer<QNetworkReply>> replies = m_inFlight;
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        reply->setProperty(cancelledProperty, true);
        reply->abort();
    }
}

} // namespace olvane::api
