#pragma once

#include <QMetaType>
#include <QString>

namespace olvane::model {
class DecodeError;
}

namespace olvane::api {

// The one error every engine call and LLM call can end with. The transport kinds stay
// distinguishable so the wording for people can tell "server not reached" apart.
class ApiError
{
public:
    enum class Kind {
        Http,             // status >= 400 with the body text
        ProxyUnavailable, // no LLM reachable
        BadUrl,           // base URL + path does not parse, or an identifier cannot be a path segment
        Encoding,         // the request body could not be encoded
        Decoding,         // the answer did not decode as the expected record
        NotConnected,     // no network at all
        ConnectionLost,
        CannotConnect,    // connection refused
        HostNotFound,
        TimedOut,
        Cancelled,
        Tls,
        Other,
    };

    ApiError() = default;
    ApiError(Kind kind, QString message, int status = 0);

    static ApiError http(int status, const QString &message) { return {Kind::Http, message, status}; }
    static ApiError proxyUnavailable() { return {Kind::ProxyUnavailable, QString()}; }
    static ApiError badUrl(const QString &message) { return {Kind::BadUrl, message}; }
    // Ended on purpose: its owner went away, or every request was cancelled.
    static ApiError cancelled() { return {Kind::Cancelled, QStringLiteral("The request was cancelled.")}; }
    static ApiError decoding(const model::DecodeError &error);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString message() const { return m_message; }

    // The error's own description: "HTTP 404: …", the long proxy text, or the carried message.
    QString description() const;

    // True for the transport failures that mean the engine could not be reached.
    bool isUnreachable() const;

    bool operator==(const ApiError &) const = default;

private:
    Kind m_kind = Kind::Other;
    int m_status = 0;
    QString m_message;
};

} // namespace olvane::api

Q_DECLARE_METATYPE(olvane::api::ApiError)
