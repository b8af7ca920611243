#include "engine/NumberText.h"

#include <charconv>
#include <cmath>

namespace olvane::engine {

namespace {

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
}

} // namespace

QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    // to_chars writes the exact decimal expansion, rounded half to even, and never reads the locale.
    char buffer[400]; // the longest finite double in fixed form with up to 60 decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, qBound(0, decimals, 60));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString shortestText(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace olvane::engine
