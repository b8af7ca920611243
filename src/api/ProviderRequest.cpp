/*
 * Sends one JSON POST to a language-model host and follows its same-origin redirects by hand, one
 * hop per turn of a loop. The URL and every header value are checked before anything goes out.
 * Each hop builds a fresh request with the current target, method and body, and waits for the
 * whole reply under a size limit. nextRedirect from ReplyGuard decides whether to send again,
 * stop, or read the answer. failure turns a transport error into an ApiError whose text names the
 * host.
 */
#include "api/ProviderRequest.h"

#include "api/ReplyGuard.h"
#include "engine/AnswerLimit.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <memory>

namespace olvane::api {

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt ends a transfer once no bytes have moved for this long, not once the whole call has taken
// this long.
constexpr int transferTimeoutMs = 60000;

// Lives as long as the process: a reply in flight always finishes (at worst by its
// time-out), so a request never outlives the manager that carries it.
QNetworkAccessManager &providerNetwork()
{
    // Created on first use and never deleted, so it outlives every reply it hands out, including
    // those still finishing at exit.
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

ApiResult<QUrl> providerUrl(const QString &text)
{
    // StrictMode makes malformed text an invalid URL instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == "http"_L1 || url.scheme() == "https"_L1;
    if (!url.isValid() || !web || url.host().isEmpty())
        return ApiError::badUrl(u"\u201C%1\u201D is not a valid LLM address."_s.arg(text));
    return url;
}

// Transport failures in the words of a call to an outside host.
ApiError failure(const QNetworkReply &reply, const QString &host)
{
    using Kind = ApiError::Kind;
    struct Mapping {
        QList<QNetworkReply::NetworkError> errors;
        Kind kind;
        const char16_t *text;
    };
    // Built once; the error lists do not overlap, so at most one entry can match.
    static const QList<Mapping> mappings{
        {{QNetworkReply::ConnectionRefusedError, QNetworkReply::ProxyConnectionRefusedError}, Kind::CannotConnect,
         u"Could not connect to %1."},
        {{QNetworkReply::HostNotFoundError, QNetworkReply::ProxyNotFoundError}, Kind::HostNotFound,
         u"The host %1 could not be found."},
        {{QNetworkReply::RemoteHostClosedError, QNetworkReply::ProxyConnectionClosedError}, Kind::ConnectionLost,
         u"The connection to %1 was lost."},
        // Qt ends a transfer that ran past its time-out as cancelled.
        {{QNetworkReply::TimeoutError, QNetworkReply::ProxyTimeoutError, QNetworkReply::OperationCanceledError},
         Kind::TimedOut, u"%1 did not answer in time."},
        {{QNetworkReply::SslHandshakeFailedError}, Kind::Tls, u"A secure connection to %1 could not be made."},
        {{QNetworkReply::TemporaryNetworkFailureError, QNetworkReply::NetworkSessionFailedError}, Kind::NotConnected,
         u"This computer is not connected to a network."},
    };
    // Checked ahead of the table, so an answer stopped for its size is reported as such, whatever
    // network error its reply ended with.
    if (const auto limit = engine::exceededAnswerLimit(reply))
        return {Kind::Other, u"The answer from %1 was larger than %2, so it was not read."_s.arg(host, engine::answerLimitText(*limit))};
    for (const Mapping &mapping : mappings) {
        if (mapping.errors.contains(reply.error()))
            return {mapping.kind, QString::fromUtf16(mapping.text).arg(host)};
    }
    // Errors outside the table keep Qt's own wording after the host.
    return {Kind::Other, u"The request to %1 failed: %2"_s.arg(host, reply.errorString())};
}

} // namespace

QCoro::Task<ApiResult<QByteArray>> postToProvider(QString url, RequestHeaders headers, QByteArray body)
{
    const ApiResult<QUrl> target = providerUrl(url);
    if (!target)
        co_return target.error();

    // Checked once before the loop, because every hop sends these same headers. Bytes that are not
    // UTF-8 decode to replacement characters, not to controls.
    for (const auto &[name, value] : std::as_const(headers)) {
        if (holdsControlCharacter(QString::fromUtf8(value)))
            co_return ApiError(ApiError::Kind::Other,
                               u"The key for %1 contains control characters, so it was not sent."_s.arg(target->host()));
    }

    // sendTo moves with each redirect, while *target stays the origin every hop is compared with.
    QUrl sendTo = *target;
    QByteArray method = "POST";
    // followed counts the hops taken so far. With kMaximumRedirects at 10, the eleventh redirect
    // is refused as TooMany.
    for (int followed = 0;; ++followed) {
        QNetworkRequest request(sendTo);
        request.setTransferTimeout(transferTimeoutMs);
        // Qt's own following is off, so only nextRedirect decides where the headers may go.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // After a redirect that turned the call into GET, the body is null, so neither a body nor
        // a Content-Type is sent.
        if (!body.isNull())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto &[name, value] : std::as_const(headers))
            request.setRawHeader(name, value);

        // A custom request is used because a redirect may change the method from POST.
        QNetworkReply *sent = body.isNull() ? providerNetwork().sendCustomRequest(request, method)
                                            : providerNetwork().sendCustomRequest(request, method, body);
        // Each hop's reply is handed to deleteLater when the iteration ends, whether it continues
        // or returns.
        const std::unique_ptr<QNetworkReply, LaterDeleter> reply(sent);
        // The limit is set before the wait, so an oversized answer is cut off while it arrives.
        engine::limitAnswerSize(sent, engine::kRecordAnswerLimit);
        co_await sent;

        if (engine::exceededAnswerLimit(*reply))
            co_return failure(*reply, target->host());
        const RedirectStep redirect = nextRedirect(*reply, method, sendTo, *target, followed);
        switch (redirect.kind) {
        case RedirectStep::Kind::OtherOrigin:
            co_return ApiError(ApiError::Kind::Other, u"%1 redirected the request to %2; it was not followed."_s.arg(
                                                          target->host(), redirect.target.host()));
        case RedirectStep::Kind::TooMany:
            co_return ApiError(ApiError::Kind::Other,
                               u"%1 redirected the request more than %2 times, so it was not followed further."_s.arg(
                                   target->host(), QString::number(kMaximumRedirects)));
        case RedirectStep::Kind::Follow:
            sendTo = redirect.target;
            method = redirect.method;
            if (!redirect.keepsBody)
                body = QByteArray();
            continue;
        case RedirectStep::Kind::NotARedirect:
            break;
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray bytes = engine::takeAnswer(*reply);
        // Checked before the reply's error, because Qt also flags 4xx and 5xx answers as errors. A
        // 401 whose body reads "bad key" becomes Http(401, "bad key").
        if (status.isValid() && status.toInt() >= 400)
            co_return ApiError::http(status.toInt(), errorBodyText(bytes, status.toInt()));
        // Reached when no status came back, as with a refused connection or a time-out.
        if (reply->error() != QNetworkReply::NoError)
            co_return failure(*reply, target->host());
        co_return bytes;
    }
}

} // namespace olvane::api
