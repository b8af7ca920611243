/*
 * Checks inlineMarkdownHtml against a table of inputs and expected HTML. spans_data lists each
 * case as a row, and spans runs the function on each row and requires the exact string.
 */
#include "ui/InlineMarkdown.h"

#include <QtTest>

using olvane::ui::inlineMarkdownHtml;

class InlineMarkdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        // Text inside a code span is still escaped, so the angle brackets come out as &lt; and
        // &gt; within the code tags.
        QTest::newRow("code") << "run `olvane-cli <x>` now" << "run <code>olvane-cli &lt;x&gt;</code> now";
        QTest::newRow("italic") << "it *doesn't* know" << "it <i>doesn't</i> know";
        QTest::newRow("strong and strike") << "**big** ~~old~~" << "<b>big</b> <s>old</s>";
        QTest::newRow("marks inside code stay") << "`*a*`" << "<code>*a*</code>";
        QTest::newRow("code inside strong") << "**use `x`**" << "<b>use <code>x</code></b>";
        // A lone asterisk or an unclosed backtick has no partner, so it is left as typed rather
        // than opening a span.
        QTest::newRow("unpaired marks") << "a * b and `open" << "a * b and `open";
        QTest::newRow("https link") << "[docs](https://example.org/a?b=1&c=2)"
                                    << "<a href=\"https://example.org/a?b=1&amp;c=2\">docs</a>";
        QTest::newRow("other schemes stay text") << "[x](file:///etc/passwd) [y](javascript:alert(1))"
                                                 << "[x](file:///etc/passwd) [y](javascript:alert(1))";
        // Typed tags are escaped, but the asterisk pair between them still becomes italic around
        // the escaped middle tag.
        QTest::newRow("markup is escaped") << "<b>*<i>*</b>" << "&lt;b&gt;<i>&lt;i&gt;</i>&lt;/b&gt;";
        QTest::newRow("block syntax as typed") << "# Title\n- item\n> quote" << "# Title\n- item\n&gt; quote";
    }
    void spans()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(inlineMarkdownHtml(markdown), html);
    }
};

QTEST_APPLESS_MAIN(InlineMarkdownTest)
#include "tst_inlinemarkdown.moc"
