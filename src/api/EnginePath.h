#pragma once

#include "api/ApiResult.h"

#include <QString>

namespace olvane::api {

// The path and query of one engine request, built from fixed text and caller values.
// A value becomes exactly one path segment or one query value, percent-encoded, so no
// identifier or search text can change which route the request reaches. An identifier
// that cannot be a segment ("", "." or "..") makes the path unusable; the request then
// fails with a BadUrl error before anything is sent. A page's path is the one value that
// travels as several segments (pathSegments), each under the same rule.
class EnginePath
{
public:
    explicit EnginePath(QLatin1StringView fixed);

    // Appends "/" and the value as one segment ("a/b" -> "a%2Fb").
    EnginePath &segment(const QString &value);
    // Appends "/" and a user-chosen name as one segment: like segment(), but the characters a path
    // segment may carry as they are (":", "@", "!", "$", "&", "'", "(", ")", "*", "+", ",", "=")
    // stay readable, so "project:acme" travels unchanged; "/" still becomes %2F.
    EnginePath &nameSegment(const QString &value);
    // Appends "/" and a path of several segments, the slashes between them kept and each segment
    // encoded like a name ("notes/a b" -> "notes/a%20b", "a?b#c" -> "a%3Fb%23c"). A path with an
    // empty, "." or ".." segment ("a//b", "/a", "a/../b") is refused, never sent as a path step.
    EnginePath &pathSegments(const QString &value);
    // Appends fixed route text ("/history").
    EnginePath &literal(QLatin1StringView fixed);
    // Appends "?name=value" or "&name=value", the value fully encoded.
    EnginePath &query(QLatin1StringView name, const QString &value);
    EnginePath &queryInt(QLatin1StringView name, qint64 value);
    EnginePath &queryBool(QLatin1StringView name, bool value); // "true" / "false"

    ApiResult<QString> result() const;

    // The encodings on their own, for pages that build a path for request().
    static ApiResult<QString> encodeSegment(const QString &value);
    static ApiResult<QString> encodeNameSegment(const QString &value);
    static ApiResult<QString> encodePathSegments(const QString &value);
    static QString encodeQueryValue(const QString &value);

private:
    EnginePath &appendSegment(const ApiResult<QString> &encoded);

    QString m_text;
    bool m_hasQuery = false;
    std::optional<ApiError> m_error;
};

} // namespace olvane::api
