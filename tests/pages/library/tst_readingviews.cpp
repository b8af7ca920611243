/*
 * Checks that long text in library views is shown whole in ui::ReadingText widgets rather than
 * cut. Each data row gives a Build function and the accessible name of the reading view to look
 * for. The Build function makes either a page detail view, whose reply comes from the rig's fake
 * peer, or a proposal review card, and places the test text in one spot. One test feeds 50,000
 * characters and checks that the text is kept and that its end can be scrolled into view. The
 * other feeds text past a label's limit and asks pagetest::readingFault for any fault.
 */
#include "pages/PageFakes.h"
#include "pages/ReadingChecks.h"
#include "pages/library/LibraryFixtures.h"
#include "pages/library/PageDetailView.h"
#include "pages/library/ProposalReviewCard.h"
#include "pages/library/ProvenanceSpanRow.h"
#include "ui/Modal.h"
#include "ui/ReadingText.h"
#include "ui/UiResources.h"

#include <QJsonDocument>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using namespace olvane;
using namespace olvane::librarytest;
using namespace Qt::Literals::StringLiterals;
using test::HttpResponse;

namespace {

// Makes the view that shows text in the reading view it names.
using Build = std::function<QWidget *(pagetest::PageRig &, const QString &text)>;

// The page both detail rows show; its path, notes/plan, is the one detailWith routes.
const PageFixture planPage{u"p1"_s, u"notes/plan"_s, u"derived"_s, 0, u"Launch plan"_s, u"project"_s, false};

QWidget *detailWith(pagetest::PageRig &rig, const QByteArray &reply)
{
    // The route is set before the view exists, so any request the view makes for this page gets
    // the given reply.
    rig.peer->route("GET", "/v1/pages/notes/plan", HttpResponse::json(reply));
    return new pages::PageDetailView(pageRecord(planPage), rig.api.get());
}

QWidget *proposalWith(pagetest::PageRig &rig, const QJsonObject &change)
{
    ProposalFixture fixture{u"pr1"_s};
    fixture.changes.append(change);
    // The card's callback is a coroutine that finishes at once, so acting on the card does nothing
    // here.
    return new pages::ProposalReviewCard(decoded(fixture), rig.actions.get(), [](QString) -> QCoro::Task<> { co_return; });
}

// Returns the first ReadingText under root whose accessible name matches, or nullptr if none does
// yet.
ui::ReadingText *readingView(const QWidget *root, const QString &name)
{
    for (ui::ReadingText *text : root->findChildren<ui::ReadingText *>())
        if (text->accessibleName() == name)
            return text;
    return nullptr;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry Build values in data rows.
Q_DECLARE_METATYPE(Build)

class ReadingViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui::initResources(); }
    // Each test gets a fresh rig, so no routes or state carry over from earlier rows.
    void init() { m_rig = std::make_unique<pagetest::PageRig>(); }
    void cleanup()
    {
        // The modal center is a shared instance, so its items are emptied and pending events
        // settled before the rig they may use is destroyed.
        ui::ZELModalCenter::shared().setItems({});
        pagetest::settle();
        m_rig.reset();
    }

    // Engine text far past a label's limit is shown whole, as it is, and can be read to its end.
    void wholeText_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("view");
        QTest::newRow("page content") << Build([](pagetest::PageRig &rig, const QString &text) {
            return detailWith(rig, detailJson(planPage, {}, QJsonValue::Null, text));
        }) << u"Page content"_s;
        QTest::newRow("section body") << Build([](pagetest::PageRig &rig, const QString &text) {
            return detailWith(rig, detailJson(planPage, {section(u"s1"_s, u"Goals"_s, text)}, QJsonArray{}));
        }) << u"Goals"_s;
        QTest::newRow("proposal's current text")
            << Build([](pagetest::PageRig &rig, const QString &text) { return proposalWith(rig, change(text, u"Short."_s)); })
            << u"Current text"_s;
        QTest::newRow("proposal's proposed text")
            << Build([](pagetest::PageRig &rig, const QString &text) { return proposalWith(rig, change(u"Short."_s, text)); })
            << u"Proposed text"_s;
    }
    void wholeText()
    {
        QFETCH(Build, build);
        QFETCH(QString, view);
        const QString text = test::readingProse(50000);
        std::unique_ptr<QWidget> shown(build(*m_rig, text));
        // A fixed size much smaller than the text forces it to overflow, so reaching its end needs
        // scrolling.
        shown->resize(680, 520);
        shown->show();
        // The view may fill in after later events, so this retries until the named reading view
        // appears.
        QTRY_VERIFY(readingView(shown.get(), view));
        ui::ReadingText *reading = readingView(shown.get(), view);
        QVERIFY(reading->isVisibleTo(shown.get()));
        // Equal text means nothing was cut or altered.
        QCOMPARE(reading->text(), text);
        QScrollBar *bar = reading->verticalScrollBar();
        // After scrolling to the bottom, the cursor rectangle at the document's end must lie
        // inside the viewport, so the last part can be read.
        bar->setValue(bar->maximum());
        QTextCursor end(reading->document());
        end.movePosition(QTextCursor::End);
        QVERIFY(reading->viewport()->rect().contains(reading->cursorRect(end)));
    }

    // Sentences, their source memories and a proposal's title and rationale are shown whole,
    // plain, wrapped and selectable like the bodies around them; a sentence's sources once opened.
    void wholeWhereLabelsCut_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("view");
        // The section body is short because the views under test here are the provenance row's
        // sentence and source.
        const auto provenanceWith = [](pagetest::PageRig &rig, const QString &span, const QString &source) {
            return detailWith(rig,
                              detailJson(planPage, {section(u"s1"_s, u"Goals"_s, u"Not shown."_s)},
                                         QJsonArray{provenance(u"s1"_s, 1, span, 0.9, source)}));
        };
        const auto cardWith = [](pagetest::PageRig &rig, const QString &title, const QString &rationale) {
            return new pages::ProposalReviewCard(decoded(ProposalFixture{u"pr1"_s, title, rationale}), rig.actions.get(),
                                                 [](QString) -> QCoro::Task<> { co_return; });
        };
        // The helpers are captured by copy because each Build runs after this data function has
        // returned.
        QTest::newRow("sentence") << Build([=](pagetest::PageRig &rig, const QString &text) {
            return provenanceWith(rig, text, u"Short source."_s);
        }) << u"Sentence"_s;
        QTest::newRow("source memory") << Build([=](pagetest::PageRig &rig, const QString &text) {
            return provenanceWith(rig, u"Short sentence."_s, text);
        }) << u"Source memory"_s;
        QTest::newRow("proposal's title") << Build([=](pagetest::PageRig &rig, const QString &text) {
            return cardWith(rig, text, u"Seen twice."_s);
        }) << u"Title"_s;
        QTest::newRow("proposal's rationale") << Build([=](pagetest::PageRig &rig, const QString &text) {
            return cardWith(rig, u"Deploys need two approvals"_s, text);
        }) << u"Rationale"_s;
    }
    void wholeWhereLabelsCut()
    {
        QFETCH(Build, build);
        QFETCH(QString, view);
        const QString text = pagetest::pastLabelLimit();
        std::unique_ptr<QWidget> shown(build(*m_rig, text));
        shown->resize(680, 520);
        shown->show();
        // A detail view shows its provenance row only after loading, while a card is ready as soon
        // as it is built.
        QTRY_VERIFY(shown->findChild<pages::ProvenanceSpanRow *>() || qobject_cast<pages::ProposalReviewCard *>(shown.get()));
        // The source memory view is checked only once its row is opened, so every row is expanded
        // first.
        for (pages::ProvenanceSpanRow *row : shown->findChildren<pages::ProvenanceSpanRow *>())
            row->setExpanded(true);
        ui::ReadingText *reading = readingView(shown.get(), view);
        QVERIFY(reading && reading->isVisibleTo(shown.get()));
        QTRY_VERIFY(reading->isSettled());
        // An empty fault string means the view passed; otherwise it becomes the failure message.
        const QString fault = pagetest::readingFault(reading, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    std::unique_ptr<pagetest::PageRig> m_rig;
};

QTEST_MAIN(ReadingViewsTest)
#include "tst_readingviews.moc"
