/*
 * Implements the out-of-line parts of DecodeContext and the integer and float codecs. The context
 * keeps the key path as a stack of segments, which pathText renders for error messages. It keeps
 * the first error reported through mismatch or invalid. finish ranks a reader syntax error above
 * any decoding error. The number codecs parse the reader's grammar-checked number text with
 * std::from_chars.
 */
#include "model/wire/Wire.h"

#include <charconv>
#include <cmath>

namespace olvane::model::wire {


QString DecodeContext::pathText() const
{
    QString text;
    for (const Segment &segment : m_path) {
        if (segment.index >= 0) {
            // Index segments render as "[n]" and key segments join with dots: key "items", index
            // 2, key "id" give "items[2].id".
            text += QLatin1Char('[') + QString::number(segment.index) + QLatin1Char(']');
        } else {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += segment.key.toString();
        }
    }
    return text;
}

bool DecodeContext::nextMember()
{
    JsonString key;
    if (!reader.nextMember(key))
        return false;
    // An escaped key is decoded into m_keyBuffer, which the next escaped key overwrites. An
    // unescaped key is viewed in place in the document.
    if (key.hasEscapes()) {
        m_keyBuffer = key.toUtf8();
        m_key = m_keyBuffer;
    } else {
        m_key = key.raw();
    }
    return true;
}

bool DecodeContext::mismatch(const char *expected)
{
    const JsonReader::Type found = reader.peek();
    // Invalid means the reader has already failed. No type error is recorded, so finish reports
    // the syntax error.
    if (found == JsonReader::Type::Invalid)
        return false;
    QString message = QLatin1String("expected ") + QLatin1String(expected);
    if (found == JsonReader::Type::Null)
        message += QLatin1String(", found null");
    if (!m_error)
        m_error = DecodeError(DecodeError::Kind::TypeMismatch, pathText(), message);
    // Skipping keeps the reader in step, so the enclosing container can go on to its next entry.
    reader.skipValue();
    return false;
}

bool DecodeContext::invalid(DecodeError::Kind kind, const QString &message)
{
    if (!m_error)
        m_error = DecodeError(kind, pathText(), message);
    return false;
}

void DecodeContext::missingKey(QAnyStringView key)
{
    // The key is pushed only for the path text, so the error names the missing member. Unlike
    // invalid, this replaces any error already held.
    pushKey(key);
    m_error = DecodeError(DecodeError::Kind::MissingKey, pathText(), QStringLiteral("missing key"));
    pop();
}

DecodeError DecodeContext::takeError()
{
    DecodeError error = m_error.value_or(DecodeError());
    m_error.reset();
    return error;
}

std::optional<DecodeError> DecodeContext::finish(bool decoded)
{
    if (reader.failed() || !reader.finish())
        return DecodeError(DecodeError::Kind::Syntax, QString(),
                           QStringLiteral("invalid JSON at byte %1: %2")
                               .arg(qint64(reader.errorOffset()))
                               .arg(reader.errorMessage()));
    if (!decoded)
        return m_error.value_or(DecodeError(DecodeError::Kind::TypeMismatch, QString(),
                                            QStringLiteral("does not decode")));
    return std::nullopt;
}

bool Codec<qint64>::decode(DecodeContext &ctx, qint64 &out)
{
    if (ctx.reader.peek() != JsonReader::Type::Number)
        return ctx.mismatch("an integer");
    QByteArrayView text;
    if (!ctx.reader.readNumberText(text))
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // Text with no fraction or exponent is parsed as an integer directly, keeping all 64 bits that
    // a double would round.
    const bool integral = !text.contains('.') && !text.contains('e') && !text.contains('E');
    if (integral) {
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        if (ec == std::errc::result_out_of_range || ptr != end)
            return ctx.invalid(DecodeError::Kind::OutOfRange,
                               QStringLiteral("number does not fit a 64-bit integer"));
        return true;
    }
    // "12.0" and "1.5e1" are whole numbers too.
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return ctx.invalid(DecodeError::Kind::OutOfRange,
                           QStringLiteral("number does not fit a 64-bit integer"));
    if (std::trunc(value) != value)
        return ctx.invalid(DecodeError::Kind::TypeMismatch,
                           QStringLiteral("expected an integer, found a fraction"));
    // 2^63 is exact as a double but one past the largest qint64, so the upper bound is exclusive;
    // -2^63 itself fits. "1e19" is rejected here, and "1.5e1" becomes 15.
    if (value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return ctx.invalid(DecodeError::Kind::OutOfRange,
                           QStringLiteral("number does not fit a 64-bit integer"));
    out = qint64(value);
    return true;
}

bool Codec<double>::decode(DecodeContext &ctx, double &out)
{
    if (ctx.reader.peek() != JsonReader::Type::Number)
        return ctx.mismatch("a number");
    QByteArrayView text;
    if (!ctx.reader.readNumberText(text))
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // Text too large for a double, such as "1e400", makes from_chars fail.
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || ptr != end)
        return ctx.invalid(DecodeError::Kind::OutOfRange,
                           QStringLiteral("number does not fit a 64-bit float"));
    return true;
}

} // namespace olvane::model::wire
