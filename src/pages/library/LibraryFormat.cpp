/*
 * Small formatting helpers that turn library values into the labels the library pages show.
 */
#include "pages/library/LibraryFormat.h"

#include "model/GraphemeText.h"

#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

QString matchLabel(double confidence)
{
    // A confidence of 0.875 gives 87.5, which rounds to 88.
    const double percent = std::round(confidence * 100);
    // 2^63: the first double that no longer fits a signed 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    // NaN, infinities and percentages outside the qint64 range would make the conversion below
    // undefined, so they get the dash instead.
    if (!std::isfinite(percent) || percent >= limit || percent < -limit)
        return u"match —"_s;
    return u"match "_s + QString::number(qint64(percent)) + u'%';
}

std::optional<QString> shortHashLabel(const QString &prefix, const std::optional<QString> &hash)
{
    if (!hash || hash->isEmpty())
        return std::nullopt;
    // A hash shorter than eight graphemes is shown whole.
    return prefix + model::leadingGraphemes(*hash, shortHashLength);
}

QString tokenLabel(qint64 tokenCount)
{
    return u'~' + QString::number(tokenCount) + u" tok"_s;
}

} // namespace olvane::pages
