/*
 * Tests pages::Drafts, which holds per-record editor text, and pages::withKeptText, which builds a
 * failure sentence. keep stores text under a record key, and find returns it or nothing. saved and
 * failed report how a save of some text ended after its editor closed, and the cases check what
 * find then returns. The second test checks how the kept-text sentence joins a failure message
 * that may or may not already end a sentence.
 */
#include "pages/environment/Drafts.h"

#include <QtTest>

using namespace olvane;
using namespace Qt::Literals::StringLiterals;

namespace {

// The draft payload is one string, and the defaulted == compares it by content.
struct Text {
    QString content;
    bool operator==(const Text &) const = default;
};

} // namespace

class DraftsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // How a save that ended after its editor closed leaves what the editor kept when it closed.
    void saveEndedAfterClose_data()
    {
        QTest::addColumn<std::optional<QString>>("keptAtClose");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<std::optional<QString>>("kept");
        // Saved text equal to what was kept: the draft is settled, so find returns nothing.
        QTest::newRow("saved as kept") << std::optional<QString>(u"sent"_s) << true << std::optional<QString>();
        QTest::newRow("saved, typed on before closing")
            << std::optional<QString>(u"sent and more"_s) << true << std::optional<QString>(u"sent and more"_s);
        // A failed save with nothing kept at close: the sent text itself becomes the draft, so it
        // is not lost.
        QTest::newRow("failed, nothing kept at close") << std::optional<QString>() << false << std::optional<QString>(u"sent"_s);
        QTest::newRow("failed, typed on before closing")
            << std::optional<QString>(u"sent and more"_s) << false << std::optional<QString>(u"sent and more"_s);
    }
    void saveEndedAfterClose()
    {
        QFETCH(std::optional<QString>, keptAtClose);
        QFETCH(bool, succeeded);
        QFETCH(std::optional<QString>, kept);
        pages::Drafts<Text> drafts;
        if (keptAtClose)
            drafts.keep(u"r1"_s, {*keptAtClose});
        // A second record's draft must come through any saved or failed call on r1 unchanged.
        drafts.keep(u"r2"_s, {u"another record"_s});
        if (succeeded)
            drafts.saved(u"r1"_s, {u"sent"_s});
        else
            drafts.failed(u"r1"_s, {u"sent"_s});
        const auto found = drafts.find(u"r1"_s);
        // Mapping the found draft to an optional lets one comparison cover both "no draft" and
        // "this text".
        QCOMPARE(found ? std::optional<QString>(found->content) : std::nullopt, kept);
        QCOMPARE(drafts.find(u"r2"_s)->content, u"another record"_s);
    }

    // The engine's words may close the sentence themselves.
    void keptTextSentence_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("open") << u"Could not save: HTTP 500: disk full"_s << u"Could not save: HTTP 500: disk full. Kept."_s;
        QTest::newRow("closed") << u"Could not save: Can't reach the Olvane server."_s
                                << u"Could not save: Can't reach the Olvane server. Kept."_s;
        QTest::newRow("ellipsis") << u"Could not save: timed out\u2026"_s << u"Could not save: timed out\u2026 Kept."_s;
    }
    void keptTextSentence()
    {
        QFETCH(QString, failure);
        QFETCH(QString, sentence);
        QCOMPARE(pages::withKeptText(failure, u"Kept."_s), sentence);
    }
};

QTEST_MAIN(DraftsTest)
#include "tst_drafts.moc"
