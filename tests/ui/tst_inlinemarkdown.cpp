// Replies are shown as inline Markdown: spans are styled, block syntax shows as typed, nothing
// in the text becomes markup of its own, and only web links open.

#include "ui/InlineMarkdown.h"

#include <QDesktopServices>
#include <QTest>

using namespace olvane::ui;

namespace {

// Records what the desktop was asked to open.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

QString body(const QString &markdown)
{
    const QString html = inlineMarkdownHtml(markdown);
    const QString open = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    return html.mid(open.size(), html.size() - open.size() - 7);
}

} // namespace

class InlineMarkdownTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void spans_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("heading as typed") << QStringLiteral("# Title\nbody") << QStringLiteral("# Title<br>body");
        QTest::newRow("bold and code") << QStringLiteral("**bold** and `x < y`")
                                       << QStringLiteral("<b>bold</b> and <code>x &lt; y</code>");
        QTest::newRow("emphasis and strike") << QStringLiteral("*it* _it_ ~~gone~~") << QStringLiteral("<i>it</i> <i>it</i> <s>gone</s>");
        QTest::newRow("line breaks and spaces kept") << QStringLiteral("a  b\n\n- item") << QStringLiteral("a  b<br><br>- item");
        QTest::newRow("markup in the text is escaped") << QStringLiteral("<img src=x> & \"q\"")
                                                       << QStringLiteral("&lt;img src=x&gt; &amp; &quot;q&quot;");
        QTest::newRow("unclosed markers stay") << QStringLiteral("2 * 3 and **open") << QStringLiteral("2 * 3 and **open");
        QTest::newRow("unpaired backtick stays") << QStringLiteral("a `b") << QStringLiteral("a `b");
        QTest::newRow("markup inside a code span is escaped") << QStringLiteral("expose `http://x/<b>/mcp` now")
                                                              << QStringLiteral("expose <code>http://x/&lt;b&gt;/mcp</code> now");
        QTest::newRow("snake_case stays") << QStringLiteral("a_b_c") << QStringLiteral("a_b_c");
        QTest::newRow("escaped marker") << QStringLiteral("\\*not\\*") << QStringLiteral("*not*");
        QTest::newRow("link") << QStringLiteral("[site](https://example.com/a?b=1&c=\"2\")")
                              << QStringLiteral("<a href=\"https://example.com/a?b=1&amp;c=&quot;2&quot;\">site</a>");
        QTest::newRow("styled link label") << QStringLiteral("[**x**](http://h)") << QStringLiteral("<a href=\"http://h\"><b>x</b></a>");
    }

    void linkColourIsCarriedInTheMarkup()
    {
        // A label's palette does not reach links in rich text, so the colour must be in the markup.
        QVERIFY(inlineMarkdownHtml(QStringLiteral("[a](https://h)"), QColor(0x12, 0x34, 0x56))
                    .contains(QStringLiteral("<a href=\"https://h\" style=\"color: #123456;\">a</a>")));
    }

    void spans()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(body(markdown), html);
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://example.com/x") << true;
        QTest::newRow("http") << QStringLiteral("http://example.com") << true;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("custom scheme") << QStringLiteral("olvane://open") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    }

    void onlyWebLinksOpen()
    {
        QFETCH(QString, href);
        QFETCH(bool, opens);
        LinkRecorder recorder;
        for (const char *scheme : {"http", "https", "javascript", "file", "olvane"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        QCOMPARE(openWebLink(href), opens);
        QCOMPARE(recorder.opened, opens ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
        for (const char *scheme : {"http", "https", "javascript", "file", "olvane"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

QTEST_MAIN(InlineMarkdownTest)
#include "tst_inlinemarkdown.moc"
