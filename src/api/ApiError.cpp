/*
 * Builds the error values that engine and LLM calls end with, and turns each one into text for
 * people. The constructor stores a kind, a message and a status. description() picks its wording
 * by kind: Http adds the status code, ProxyUnavailable uses a fixed instruction text, and every
 * other kind returns the stored message. isUnreachable() groups the transport kinds that mean the
 * server was never reached, so callers can word that case on its own.
 */
#include "api/ApiError.h"

#include "model/DecodeError.h"

namespace olvane::api {

// The status defaults to 0, so only Http errors made through http() carry a real code.
ApiError::ApiError(Kind kind, QString message, int status)
    : m_kind(kind)
    , m_status(status)
    , m_message(std::move(message))
{
}

ApiError ApiError::decoding(const model::DecodeError &error)
{
    // The decoder's own description follows the fixed prefix, so the cause stays visible to the
    // user.
    return {Kind::Decoding, QStringLiteral("The server's answer could not be read: %1").arg(error.description())};
}

QString ApiError::description() const
{
    switch (m_kind) {
    case Kind::Http:
        // For example, status 404 with message "Not found" reads "HTTP 404: Not found".
        return QStringLiteral("HTTP %1: %2").arg(QString::number(m_status), m_message);
    case Kind::ProxyUnavailable:
        // The stored message is ignored here; proxyUnavailable() leaves it empty anyway.
        return QStringLiteral("No LLM is reachable: the server proxy is disabled and no direct API key is set. "
                              "Open Settings \u2192 Assistant LLM to add a key (or enable [proxy] in config.toml). "
                              "Showing memory-only results.");
    default:
        return m_message;
    }
}

bool ApiError::isUnreachable() const
{
    switch (m_kind) {
    case Kind::NotConnected:
    case Kind::ConnectionLost:
    case Kind::CannotConnect:
    case Kind::HostNotFound:
    case Kind::TimedOut:
        // Cancelled, Tls, Http and the other kinds fall to false, so a request ended on purpose is
        // never reported as an unreachable server.
        return true;
    default:
        return false;
    }
}

} // namespace olvane::api
