#include "ui/InlineMarkdown.h"

namespace olvane::ui {

QString inlineMarkdownHtml(const QString &text)
{
    QString html;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('`'), position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('`'), open + 1);
        if (close < 0) {
            html += text.mid(position).toHtmlEscaped();
            break;
        }
        html += text.mid(position, open - position).toHtmlEscaped();
        html += QStringLiteral("<code>") + text.mid(open + 1, close - open - 1).toHtmlEscaped() + QStringLiteral("</code>");
        position = close + 1;
    }
    return html;
}

} // namespace olvane::ui
