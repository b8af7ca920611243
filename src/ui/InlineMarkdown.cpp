/*
 * Turns a line of inline Markdown into HTML with a single left-to-right scan. At each position,
 * render looks at the character and tries a backtick code span, a bracketed link, or one of the
 * emphasis marks. Anything that starts none of these, or whose partner is missing, is escaped and
 * copied one character at a time. Emphasis contents and link labels are rendered recursively, so
 * marks nest inside them, while code contents are only escaped.
 */
#include "ui/InlineMarkdown.h"

#include <QUrl>

namespace olvane::ui {

namespace {

using namespace Qt::Literals::StringLiterals;

struct Span {
    QString mark;
    QString open;
    QString close;
};

// Longer marks first, so "**" is not read as two italics.
const Span spans[] = {
    {u"**"_s, u"<b>"_s, u"</b>"_s},
    {u"~~"_s, u"<s>"_s, u"</s>"_s},
    {u"*"_s, u"<i>"_s, u"</i>"_s},
};

// Declared ahead because renderLink renders its label through render, which in turn calls
// renderLink.
QString render(const QString &text);

// A link "[label](url)" starting at position; the rendered html and the length consumed, or nothing.
bool renderLink(const QString &text, qsizetype position, QString &html, qsizetype &consumed)
{
    const qsizetype labelEnd = text.indexOf(u"]("_s, position + 1);
    if (labelEnd < 0)
        return false;
    const qsizetype urlEnd = text.indexOf(u')', labelEnd + 2);
    if (urlEnd < 0)
        return false;
    const QString label = text.mid(position + 1, labelEnd - position - 1);
    const QString address = text.mid(labelEnd + 2, urlEnd - labelEnd - 2);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (label.contains(u'[') || !url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return false;
    // Encoding and then escaping the address keeps a quote in it from closing the href attribute.
    html = u"<a href=\""_s + url.toString(QUrl::FullyEncoded).toHtmlEscaped() + u"\">"_s + render(label) + u"</a>"_s;
    consumed = urlEnd + 1 - position;
    return true;
}

QString render(const QString &text)
{
    QString html;
    qsizetype position = 0;
    while (position < text.size()) {
        const QChar c = text.at(position);
        if (c == u'`') {
            const qsizetype close = text.indexOf(u'`', position + 1);
            // An unpaired backtick falls through and is copied as text; a pair with nothing inside
            // yields an empty code element.
            if (close > position) {
                html += u"<code>"_s + text.mid(position + 1, close - position - 1).toHtmlEscaped() + u"</code>"_s;
                position = close + 1;
                continue;
            }
        } else if (c == u'[') {
            QString link;
            qsizetype consumed = 0;
            if (renderLink(text, position, link, consumed)) {
                html += link;
                position += consumed;
                continue;
            }
        } else {
            bool matched = false;
            for (const Span &span : spans) {
                if (!QStringView(text).mid(position).startsWith(span.mark))
                    continue;
                const qsizetype innerStart = position + span.mark.size();
                // Example: "*a*" skips "**" and "~~", matches "*", finds close 2 past innerStart
                // 1, emits <i>a</i> and resumes at 3.
                const qsizetype close = text.indexOf(span.mark, innerStart);
                // An empty span or one opening on a space ("a * b") is not emphasis.
                if (close > innerStart && !text.at(innerStart).isSpace()) {
                    html += span.open + render(text.mid(innerStart, close - innerStart)) + span.close;
                    position = close + span.mark.size();
                    matched = true;
                }
                // Stopping at the first mark that matches keeps "**" from being retried as "*" at
                // the same position.
                break;
            }
            if (matched)
                continue;
        }
        html += QString(c).toHtmlEscaped();
        ++position;
    }
    return html;
}

} // namespace

QString inlineMarkdownHtml(const QString &text)
{
    return render(text);
}

} // namespace olvane::ui
