#include "ui/InlineMarkdown.h"

#include <QDesktopServices>
#include <QStringView>

namespace olvane::ui {

namespace {

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && c.isPunct();
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\n': out += QLatin1String("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

class Renderer
{
public:
    explicit Renderer(const QColor &linkColour)
        : m_linkOpen(linkColour.isValid() ? QLatin1String("\" style=\"color: ") + linkColour.name() + QLatin1String(";\">")
                                          : QStringLiteral("\">"))
    {
    }

    QString render(QStringView text) const
    {
        QString out;
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
                out += escaped(text.sliced(i + 1, 1));
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                if (const auto end = codeSpan(text, i, out)) {
                    i = *end;
                    continue;
                }
            }
            if (c == QLatin1Char('[')) {
                if (const auto end = link(text, i, out)) {
                    i = *end;
                    continue;
                }
            }
            if (const auto end = emphasis(text, i, out)) {
                i = *end;
                continue;
            }
            out += escaped(text.sliced(i, 1));
            ++i;
        }
        return out;
    }

private:
    // A run of backticks closed by a run of the same length; the code inside is taken as written.
    static std::optional<qsizetype> codeSpan(QStringView text, qsizetype start, QString &out)
    {
        qsizetype runEnd = start;
        while (runEnd < text.size() && text.at(runEnd) == QLatin1Char('`'))
            ++runEnd;
        const qsizetype run = runEnd - start;
        const QString fence(run, QLatin1Char('`'));
        qsizetype from = runEnd;
        while (true) {
            const qsizetype close = text.indexOf(fence, from);
            if (close < 0)
                return std::nullopt;
            qsizetype after = close + run;
            if (after < text.size() && text.at(after) == QLatin1Char('`')) {
                while (after < text.size() && text.at(after) == QLatin1Char('`'))
                    ++after;
                from = after;
                continue;
            }
            const QStringView code = text.sliced(runEnd, close - runEnd);
            if (code.isEmpty())
                return std::nullopt;
            out += QLatin1String("<code>") + escaped(code) + QLatin1String("</code>");
            return after;
        }
    }

    // [label](destination) on one line.
    std::optional<qsizetype> link(QStringView text, qsizetype start, QString &out) const
    {
        const qsizetype close = text.indexOf(QLatin1String("]("), start + 1);
        if (close < 0)
            return std::nullopt;
        const QStringView label = text.sliced(start + 1, close - start - 1);
        const qsizetype end = text.indexOf(QLatin1Char(')'), close + 2);
        if (label.isEmpty() || end < 0)
            return std::nullopt;
        const QStringView destination = text.sliced(close + 2, end - close - 2).trimmed();
        if (label.contains(QLatin1Char('\n')) || destination.contains(QLatin1Char('\n')) || destination.contains(QLatin1Char(' ')))
            return std::nullopt;
        out += QLatin1String("<a href=\"") + escaped(destination) + m_linkOpen + render(label) + QLatin1String("</a>");
        return end + 1;
    }

    // **strong**, __strong__, ~~struck~~, *emphasis*, _emphasis_: closed by the same marker, the
    // inside neither empty nor starting or ending with a space.
    std::optional<qsizetype> emphasis(QStringView text, qsizetype start, QString &out) const
    {
        struct Marker {
            QLatin1String mark;
            QLatin1String open;
            QLatin1String close;
        };
        static const Marker markers[] = {
            {QLatin1String("**"), QLatin1String("<b>"), QLatin1String("</b>")},
            {QLatin1String("__"), QLatin1String("<b>"), QLatin1String("</b>")},
            {QLatin1String("~~"), QLatin1String("<s>"), QLatin1String("</s>")},
            {QLatin1String("*"), QLatin1String("<i>"), QLatin1String("</i>")},
            {QLatin1String("_"), QLatin1String("<i>"), QLatin1String("</i>")},
        };
        for (const Marker &marker : markers) {
            if (!text.sliced(start).startsWith(marker.mark))
                continue;
            const qsizetype innerStart = start + marker.mark.size();
            if (innerStart >= text.size() || text.at(innerStart).isSpace())
                continue;
            // Underscores inside a word are part of it (snake_case).
            if (marker.mark.front() == QLatin1Char('_') && start > 0 && text.at(start - 1).isLetterOrNumber())
                continue;
            qsizetype close = text.indexOf(marker.mark, innerStart + 1);
            while (close >= 0 && (text.at(close - 1).isSpace() || (marker.mark.size() == 1 && close + 1 < text.size()
                                                                   && text.at(close + 1) == marker.mark.front())))
                close = text.indexOf(marker.mark, close + 2);
            if (close < 0)
                continue;
            out += marker.open + render(text.sliced(innerStart, close - innerStart)) + marker.close;
            return close + marker.mark.size();
        }
        return std::nullopt;
    }

    QString m_linkOpen;
};

} // namespace

QString inlineMarkdownHtml(const QString &text, const QColor &linkColour)
{
    return QLatin1String("<span style=\"white-space: pre-wrap;\">") + Renderer(linkColour).render(text) + QLatin1String("</span>");
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool openWebLink(const QString &href)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!isWebLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace olvane::ui
