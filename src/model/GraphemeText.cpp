#include "model/GraphemeText.h"

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace olvane::model {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// One character break iterator per thread, pointed at the text of the call: opening one loads
// its rules, which would dominate the short texts of labels.
UBreakIterator *characterBreaks(QStringView text)
{
    thread_local BreakIterator iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        BreakIterator opened(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : BreakIterator();
    }();
    if (!iterator)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// ICU indexes with 32 bits; a longer text is taken as its first 2^31 - 1 units, cut before a
// lone half of a surrogate pair.
QStringView addressable(QStringView text)
{
    constexpr qsizetype limit = std::numeric_limits<int32_t>::max();
    if (text.size() <= limit)
        return text;
    QStringView head = text.first(limit);
    if (head.back().isHighSurrogate())
        head.chop(1);
    return head;
}

} // namespace

qsizetype graphemeCount(QStringView text)
{
    text = addressable(text);
    UBreakIterator *breaks = characterBreaks(text);
    if (!breaks)
        return text.size();
    qsizetype count = 0;
    while (ubrk_next(breaks) != UBRK_DONE)
        ++count;
    return count;
}

qsizetype graphemeCutPosition(QStringView text, qsizetype count)
{
    // Every cluster holds at least one code unit.
    if (text.size() <= count)
        return text.size();
    if (count <= 0)
        return 0;
    const QStringView looked = addressable(text);
    UBreakIterator *breaks = characterBreaks(looked);
    if (!breaks) // without ICU's data: at least never between the halves of a pair
        return looked.at(count - 1).isHighSurrogate() ? count - 1 : count;
    int32_t position = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int32_t next = ubrk_next(breaks);
        if (next == UBRK_DONE)
            return looked.size();
        position = next;
    }
    return position;
}

qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype position)
{
    const QStringView looked = addressable(text);
    if (position <= 0)
        return 0;
    if (position >= looked.size())
        return looked.size();
    UBreakIterator *breaks = characterBreaks(looked);
    if (!breaks) // without ICU's data: at least never between the halves of a pair
        return looked.at(position).isLowSurrogate() && looked.at(position - 1).isHighSurrogate() ? position - 1 : position;
    // ICU moves a position between the halves of a pair to the pair's start first.
    if (looked.at(position).isLowSurrogate() && looked.at(position - 1).isHighSurrogate())
        --position;
    if (ubrk_isBoundary(breaks, int32_t(position)))
        return position;
    const int32_t before = ubrk_preceding(breaks, int32_t(position));
    return before == UBRK_DONE ? 0 : before;
}

QString leadingGraphemes(const QString &text, qsizetype count)
{
    const qsizetype cut = graphemeCutPosition(text, count);
    return cut >= text.size() ? text : text.first(cut);
}

namespace {

bool separatesWords(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'
        || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

} // namespace

QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (separatesWords(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !separatesWords(text.at(end)))
            ++end;
        const QStringView word = QStringView(text).sliced(i, end - i);
        const qsizetype head = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        out += word.first(head).toString().toUpper();
        out += word.sliced(head).toString().toLower();
        i = end;
    }
    return out;
}

} // namespace olvane::model
