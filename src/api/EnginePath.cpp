/*
 * Builds engine request paths piece by piece. A fixed prefix and literals are appended as they
 * are, each segment is percent-encoded after a leading "/", and query pairs follow with "?" and
 * then "&". A segment that is empty, ".", or ".." does not stop the chain. The first such error is
 * kept, and result() returns it instead of the text, so a call can chain every step and check once
 * at the end.
 */
#include "api/EnginePath.h"

#include <QStringList>
#include <QUrl>

namespace olvane::api {

// The prefix is taken as it is, with no encoding.
EnginePath::EnginePath(QLatin1StringView fixed)
    : m_text(fixed)
{
}

namespace {

// The characters a path segment may carry as they are besides the unreserved ones (RFC 3986's
// sub-delimiters and ":" and "@", less ";", which some servers read as a parameter).
const QByteArray segmentReadable = QByteArrayLiteral("!$&'()*+,=:@");

bool isStep(QStringView segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
}

ApiError notASegment(const QString &value)
{
    return ApiError::badUrl(QStringLiteral("\u201C%1\u201D cannot name an item in a server address.").arg(value));
}

// "", "." and ".." cannot be one segment: the path would change its route.
ApiResult<QString> encodedSegment(const QString &value, const QByteArray &keep)
{
    if (isStep(value))
        return notASegment(value);
    // With nothing kept, "a b/c" becomes "a%20b%2Fc", so a slash can never add a route level.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
}

} // namespace

ApiResult<QString> EnginePath::encodeSegment(const QString &value)
{
    // Only the unreserved characters stay; "/" among the rest becomes %2F.
    return encodedSegment(value, {});
}

ApiResult<QString> EnginePath::encodeNameSegment(const QString &value)
{
    // Names keep these characters readable: "Tom & Jerry" becomes "Tom%20&%20Jerry".
    return encodedSegment(value, segmentReadable);
}

ApiResult<QString> EnginePath::encodePathSegments(const QString &value)
{
    QStringList encoded;
    // Each part between slashes is checked, so "a//b" or "/a" fails on its empty part, and the
    // error quotes the whole value.
    for (const QStringView segment : QStringView(value).split(QLatin1Char('/'))) {
        if (isStep(segment))
            return notASegment(value);
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment.toString(), segmentReadable)));
    }
    // For example, "docs/my file" becomes "docs/my%20file", and the slashes stay as separators.
    return encoded.join(QLatin1Char('/'));
}

QString EnginePath::encodeQueryValue(const QString &value)
{
    // Nothing is kept, so "a&b=c" becomes "a%26b%3Dc" and cannot start another pair. The query
    // name itself is not encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

EnginePath &EnginePath::segment(const QString &value)
{
    return appendSegment(encodeSegment(value));
}

EnginePath &EnginePath::nameSegment(const QString &value)
{
    return appendSegment(encodeNameSegment(value));
}

EnginePath &EnginePath::pathSegments(const QString &value)
{
    return appendSegment(encodePathSegments(value));
}

EnginePath &EnginePath::appendSegment(const ApiResult<QString> &encoded)
{
    if (!encoded) {
        // Only the first error is kept. Later good segments are still appended, but result()
        // reports that first error.
        if (!m_error)
            m_error = encoded.error();
        return *this;
    }
    m_text += QLatin1Char('/') + *encoded;
    return *this;
}

EnginePath &EnginePath::literal(QLatin1StringView fixed)
{
    // Literals carry their own leading slash, as in "/keys".
    m_text += fixed;
    return *this;
}

EnginePath &EnginePath::query(QLatin1StringView name, const QString &value)
{
    // The first pair opens with "?" and later ones with "&". queryInt("limit", 50) then
    // queryBool("all", true) gives "?limit=50&all=true".
    m_text += QLatin1Char(m_hasQuery ? '&' : '?') + name + QLatin1Char('=') + encodeQueryValue(value);
    m_hasQuery = true;
    return *this;
}

EnginePath &EnginePath::queryInt(QLatin1StringView name, qint64 value)
{
    return query(name, QString::number(value));
}

EnginePath &EnginePath::queryBool(QLatin1StringView name, bool value)
{
    return query(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

ApiResult<QString> EnginePath::result() const
{
    // If any segment failed, the error is returned instead of the partly built text.
    if (m_error)
        return *m_error;
    return m_text;
}

} // namespace olvane::api
