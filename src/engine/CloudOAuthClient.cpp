/*
 * Signs in to the cloud service: a loopback listener is opened, a client is registered with its
 * redirect URI, the browser is sent to the authorize endpoint with a PKCE challenge and a random
 * state, and the code from the redirect is exchanged for tokens. The base URL, URL opener and both
 * waits come from one process-wide Settings instance; the static setters change it for every later
 * call. Every request goes through post(), which caps the answer size and throws
 * CloudTransportError only when there is no HTTP status. Callers check the status themselves and
 * turn a bad one into OAuthError. Form bodies and the authorize query are built by hand with their
 * own encoders.
 */
#include "engine/CloudOAuthClient.h"

#include "engine/AnswerLimit.h"
#include "engine/LoopbackCallbackServer.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringDecoder>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cmath>
#include <memory>

namespace olvane::engine {

namespace {

// connect() writes the registered client id under this key, and registeredClientId() reads it
// back.
const QString clientIdKey = QStringLiteral("olvane.cloud.dcrClientId");
// Used when expires_in is absent, is not a JSON number, or is NaN.
constexpr double defaultLifetimeSeconds = 3600;
// The lifetimes a token reply can give: a token is never stored as expired already, nor as good
// for longer than a year.
constexpr double shortestLifetimeSeconds = 1;
constexpr double longestLifetimeSeconds = 365.0 * 24 * 3600;

// Function-local static, so the defaults exist at first use; the setters overwrite single fields
// in place.
struct Settings {
    QUrl baseUrl{QStringLiteral(OLVANE_CLOUD_BASE_URL)};
    CloudOAuthClient::UrlOpener opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // 180000 ms is 180 s for the redirect; 60000 ms is 60 s with no data before a request is
    // aborted.
    std::chrono::milliseconds redirectWait{180000};
    std::chrono::milliseconds requestTimeout{60000};
};

Settings &settings()
{
    static Settings instance;
    return instance;
}

QUrl endpoint(const QString &path)
{
    return QUrl(settings().baseUrl.toString(QUrl::StripTrailingSlash) + path);
}

struct CloudReply {
    int status = 0;
    QByteArray body;
};

// The manager and the reply live in this coroutine's frame until the reply finishes; the
// unique_ptr deletes the reply on every exit, throws included.
QCoro::Task<CloudReply> post(const QUrl &url, const QByteArray &contentType, const QByteArray &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(int(settings().requestTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    // The cap is set before the wait, so an oversized answer is stopped while it arrives.
    limitAnswerSize(reply.get(), kRecordAnswerLimit);
    co_await reply.get();
    // Checked before the status, so an oversized answer is a transport error even when its status
    // is 200.
    if (const auto limit = exceededAnswerLimit(*reply))
        throw CloudTransportError(QNetworkReply::UnknownContentError,
                                  QStringLiteral("The answer was larger than %1, so it was not read.").arg(answerLimitText(*limit)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any status, 4xx and 5xx included, is returned to the caller; only a reply with no status
    // throws here.
    if (!status.isValid())
        throw CloudTransportError(reply->error(), reply->errorString());
    co_return CloudReply{status.toInt(), takeAnswer(*reply)};
}

bool isLetterMarkOrNumber(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QByteArray encodeFormValue(const QString &value)
{
    QByteArray encoded;
    // Iterating code points keeps a surrogate pair together as one 4-byte UTF-8 sequence.
    for (char32_t codePoint : value.toUcs4()) {
        const QByteArray bytes = QStringView(QChar::fromUcs4(codePoint)).toUtf8(); // keeps U+FEFF
        // Letters pass as raw UTF-8 bytes: "é-1" becomes the two bytes of "é", then "%2D", then
        // "1".
        if (isLetterMarkOrNumber(codePoint))
            encoded += bytes;
        else
            encoded += bytes.toPercentEncoding(QByteArray(), bytes); // every byte, upper-case hex
    }
    return encoded;
}

// The token reply's expires_in: a number of seconds, brought into range; anything else (text
// included) is the default lifetime.
double lifetimeSeconds(const QJsonValue &expiresIn)
{
    // A string such as "3600" is not a double and gets the default.
    const double seconds = expiresIn.isDouble() ? expiresIn.toDouble() : defaultLifetimeSeconds;
    if (std::isnan(seconds))
        return defaultLifetimeSeconds;
    // Examples: 0 or -5 give 1 s, 1e9 gives 31536000 s (a year), 3600 stays 3600.
    return std::clamp(seconds, shortestLifetimeSeconds, longestLifetimeSeconds);
}

// Query values keep ":" and "/" readable but never a delimiter of the query itself.
QByteArray encodeQueryValue(const QString &value)
{
    // "&", "=", "#", "+" and "%" are still escaped: "a b&c" becomes "a%20b%26c".
    return QUrl::toPercentEncoding(value, ":/?@!$'()*,;");
}

} // namespace

// m_what is built once from description(), so what() points into this object for its whole life.
OAuthError::OAuthError(Kind kind, const QString &message)
    : m_kind(kind)
    , m_message(message)
    , m_what(description().toUtf8())
{
}

QString OAuthError::description() const
{
    switch (m_kind) {
    case Kind::RegistrationFailed:
        return QStringLiteral("Could not register with the cloud: ") + m_message;
    case Kind::AuthorizationFailed:
        return QStringLiteral("Sign-in failed: ") + m_message;
    case Kind::TokenFailed:
        return QStringLiteral("Could not finish sign-in: ") + m_message;
    // These three kinds use fixed sentences; any message is ignored.
    case Kind::StateMismatch:
        return QStringLiteral("Sign-in failed: security check (state) did not match.");
    case Kind::NoCode:
        return QStringLiteral("Sign-in failed: the cloud returned no authorization code.");
    case Kind::Timeout:
        return QStringLiteral("Sign-in timed out. Try again.");
    }
    // Reached only for a value outside the enum.
    return {};
}

CloudTransportError::CloudTransportError(QNetworkReply::NetworkError code, const QString &message)
    : m_code(code)
    , m_message(message)
    , m_what(message.toUtf8())
{
}

QUrl CloudOAuthClient::baseUrl()
{
    return settings().baseUrl;
}

void CloudOAuthClient::setBaseUrl(const QUrl &url)
{
    settings().baseUrl = url;
}

void CloudOAuthClient::setUrlOpener(UrlOpener opener)
{
    settings().opener = std::move(opener);
}

void CloudOAuthClient::setRedirectWait(std::chrono::milliseconds wait)
{
    settings().redirectWait = wait;
}

void CloudOAuthClient::setRequestTimeout(std::chrono::milliseconds timeout)
{
    settings().requestTimeout = timeout;
}

QString CloudOAuthClient::registeredClientId()
{
    // An empty string when no registration was ever stored.
    return QSettings().value(clientIdKey).toString();
}

QCoro::Task<CloudTokens> CloudOAuthClient::connect()
{
    // 16 random bytes give 22 unpadded base64url characters.
    const QString state = randomBase64Url(16);
    // Each sign-in has its own listener, closed when it ends, so a late redirect finds nothing.
    LoopbackCallbackServer listener(state);
    if (const std::optional<OAuthError> failure = listener.listen())
        throw *failure;
    const QString redirectUri = listener.redirectUri();

    // Registration carries this listener's redirect URI, so each sign-in registers anew and
    // replaces the stored id.
    const QString clientId = co_await registerClient(redirectUri);
    QSettings().setValue(clientIdKey, clientId);

    // 32 bytes give 43 characters, the shortest verifier PKCE allows.
    const QString verifier = randomBase64Url(32);
    const QUrl authorization = authorizationUrl({
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
        {QStringLiteral("scope"), QStringLiteral("mcp offline_access")},
        {QStringLiteral("resource"), settings().baseUrl.toString()},
        {QStringLiteral("client_name"), QStringLiteral("Olvane macOS")},
    });
    // authorizationUrl() parses in strict mode, so a bad escape yields an invalid URL here.
    if (!authorization.isValid())
        throw OAuthError::authorizationFailed(QStringLiteral("bad authorize URL"));

    // The listener is armed before the browser opens; nothing is handled until the wait begins.
    settings().opener(authorization);
    // nullopt when redirectWait passes with no redirect.
    const std::optional<QUrl> callback = co_await listener.receiveCallback(settings().redirectWait);
    if (!callback)
        throw OAuthError::timeout();

    const QUrlQuery query(*callback);
    const QString returnedState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // State is checked before error, so an error redirect carrying a wrong state reports a
    // mismatch.
    if (returnedState.isEmpty() || returnedState != state)
        throw OAuthError::stateMismatch();
    if (const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded); !error.isEmpty())
        throw OAuthError::authorizationFailed(error);
    // Only presence is checked: "code=" with an empty value goes on to the exchange.
    if (!query.hasQueryItem(QStringLiteral("code")))
        throw OAuthError::noCode();

    // redirect_uri repeats the authorized one exactly; the raw verifier lets the server check it
    // against the S256 challenge.
    const FormFields exchangeFields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("code_verifier"), verifier},
    };
    const CloudTokens tokens = co_await exchange(exchangeFields);
    co_return tokens;
}

QCoro::Task<QString> CloudOAuthClient::registerClient(const QString &redirectUri)
{
    const QJsonObject metadata{{QStringLiteral("redirect_uris"), QJsonArray{redirectUri}}};
    const QByteArray body = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    const CloudReply reply = co_await post(endpoint(QStringLiteral("/oauth/register")), "application/json", body);
    // Both 200 and 201 count as a registration.
    if (reply.status != 200 && reply.status != 201)
        throw OAuthError::registrationFailed(QStringLiteral("HTTP %1").arg(reply.status));
    // A body that is not a JSON object yields an empty object, which lands in the missing
    // client_id error.
    const QJsonValue clientId = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("client_id"));
    if (!clientId.isString() || clientId.toString().isEmpty())
        throw OAuthError::registrationFailed(QStringLiteral("no client_id in response"));
    co_return clientId.toString();
}

QUrl CloudOAuthClient::authorizationUrl(const FormFields &query)
{
    QByteArray encoded;
    for (const auto &[name, value] : query)
        encoded += (encoded.isEmpty() ? "" : "&") + name.toUtf8() + '=' + encodeQueryValue(value);
    return QUrl::fromEncoded(endpoint(QStringLiteral("/authorize")).toEncoded() + '?' + encoded, QUrl::StrictMode);
}

QCoro::Task<CloudTokens> CloudOAuthClient::exchange(const FormFields &fields)
{
    const QByteArray body = formEncode(fields);
    const CloudReply reply = co_await post(endpoint(QStringLiteral("/oauth/token")), "application/x-www-form-urlencoded", body);
    // The server's body becomes the message when it is valid UTF-8; otherwise "HTTP error".
    if (reply.status != 200) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString body = decoder.decode(reply.body);
        throw OAuthError::tokenFailed(decoder.hasError() ? QStringLiteral("HTTP error") : body);
    }
    const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    if (!access.isString() || access.toString().isEmpty())
        throw OAuthError::tokenFailed(QStringLiteral("no access_token in response"));
    const double seconds = lifetimeSeconds(object.value(QStringLiteral("expires_in")));
    // A missing refresh_token gives an empty string; 3600 s becomes 3600000 ms after the current
    // UTC time.
    co_return CloudTokens{access.toString(), object.value(QStringLiteral("refresh_token")).toString(),
                          QDateTime::currentDateTimeUtc().addMSecs(qint64(std::llround(seconds * 1000)))};
}

QCoro::Task<bool> CloudOAuthClient::revoke(const FormFields &fields)
{
    try {
        const QByteArray body = formEncode(fields);
        const CloudReply reply = co_await post(endpoint(QStringLiteral("/oauth/revoke")), "application/x-www-form-urlencoded", body);
        // RFC 7009: 200 whether or not the token was still valid; anything else revoked nothing.
        co_return reply.status == 200;
    } catch (const CloudTransportError &) {
        co_return false;
    }
}

QByteArray CloudOAuthClient::formEncode(const FormFields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += (body.isEmpty() ? "" : "&") + name.toUtf8() + '=' + encodeFormValue(value);
    return body;
}

QString CloudOAuthClient::randomBase64Url(int bytes)
{
    // The uninitialized bytes are all overwritten by the system generator on the next line.
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    // Base64url output is ASCII, so Latin-1 decoding keeps it exactly.
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString CloudOAuthClient::pkceChallenge(const QString &verifier)
{
    // SHA-256 of the verifier's UTF-8 is 32 bytes, so the challenge is always 43 characters.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace olvane::engine
