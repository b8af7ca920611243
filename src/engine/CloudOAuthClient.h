#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>

namespace olvane::engine {

// What a sign-in or a refresh yields; refresh is empty when the cloud issued none.
struct CloudTokens {
    QString access;
    QString refresh;
    QDateTime expiresAt;
};

// A sign-in failure with the sentence shown to the user.
class OAuthError : public std::exception
{
public:
    enum class Kind { RegistrationFailed, AuthorizationFailed, TokenFailed, StateMismatch, NoCode, Timeout };

    static OAuthError registrationFailed(const QString &message) { return {Kind::RegistrationFailed, message}; }
    static OAuthError authorizationFailed(const QString &message) { return {Kind::AuthorizationFailed, message}; }
    static OAuthError tokenFailed(const QString &message) { return {Kind::TokenFailed, message}; }
    static OAuthError stateMismatch() { return {Kind::StateMismatch, {}}; }
    static OAuthError noCode() { return {Kind::NoCode, {}}; }
    static OAuthError timeout() { return {Kind::Timeout, {}}; }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString description() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    OAuthError(Kind kind, const QString &message);

    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

// A request to the cloud service that got no HTTP answer (no connection, time-out, cancelled).
class CloudTransportError : public std::exception
{
public:
    CloudTransportError(QNetworkReply::NetworkError code, const QString &message);
    QNetworkReply::NetworkError code() const { return m_code; }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_message;
    QByteArray m_what;
};

using FormFields = QList<QPair<QString, QString>>;

// Signs in to the cloud service for memory sync: dynamic client registration, authorization
// code with PKCE (S256) through the default browser and a loopback redirect, token exchange.
class CloudOAuthClient
{
public:
    // The cloud service origin: the build setting unless replaced (tests point it at a local peer).
    static QUrl baseUrl();
    static void setBaseUrl(const QUrl &url);

    // Opens the authorization page; QDesktopServices::openUrl unless replaced.
    using UrlOpener = std::function<void(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    // How long a sign-in waits for the browser's redirect (180 s unless replaced).
    static void setRedirectWait(std::chrono::milliseconds wait);
    // How long a request to the cloud may go without an answer (60 s unless replaced).
    static void setRequestTimeout(std::chrono::milliseconds timeout);

    // The client id of the last registration ("olvane.cloud.dcrClientId"); empty when none.
    static QString registeredClientId();

    // Runs the whole sign-in. Throws OAuthError or CloudTransportError.
    static QCoro::Task<CloudTokens> connect();

    // The token request, for the code exchange and for refreshes. Throws like connect().
    static QCoro::Task<CloudTokens> exchange(const FormFields &fields);

    // POSTs form fields to the revocation endpoint; true when the cloud confirmed it (status 200).
    // Never throws.
    static QCoro::Task<bool> revoke(const FormFields &fields);

    // name=value pairs joined with "&"; every character of a value that is not a letter, mark or
    // number is percent-encoded as UTF-8 (so "-", ".", "_" and "~" too).
    static QByteArray formEncode(const FormFields &fields);

    // Unpadded base64url of that many secure random bytes.
    static QString randomBase64Url(int bytes);
    // The S256 code challenge of a PKCE verifier.
    static QString pkceChallenge(const QString &verifier);

private:
    static QCoro::Task<QString> registerClient(const QString &redirectUri);
    static QUrl authorizationUrl(const FormFields &query);
};

} // namespace olvane::engine
