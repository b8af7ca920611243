/*
 * Orders UTF-16 text by code point, remapping only the first differing code unit; the normalized
 * variants convert both texts to NFC first.
 */
#include "model/TextOrder.h"

namespace olvane::model {

namespace {

// Moves the surrogates above the rest of the BMP, so code units compare as code points do.
int codePointRank(char16_t unit)
{
    // Example: 0xE000 becomes 0xD800, while surrogates 0xD800–0xDFFF become 0xF800–0xFFFF, so any
    // surrogate ranks above every BMP unit.
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

} // namespace

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t left = a[i].unicode();
        const char16_t right = b[i].unicode();
        if (left != right)
            return codePointRank(left) < codePointRank(right) ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool normalizedCodePointLess(const QString &a, const QString &b)
{
    return codePointLess(a.normalized(QString::NormalizationForm_C), b.normalized(QString::NormalizationForm_C));
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace olvane::model
