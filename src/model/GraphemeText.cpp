#include "model/GraphemeText.h"

#include "model/chatimport/ImportText.h"

namespace olvane::model {

QString leadingGraphemes(const QString &text, qsizetype count)
{
    QString kept = text;
    chatimport::keepFirstCharacters(kept, qMax<qsizetype>(count, 0));
    return kept;
}

qsizetype graphemeCount(const QString &text)
{
    return chatimport::characterCount(text);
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
